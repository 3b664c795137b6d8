// Money movements: "سجّل لإبراهيم 250 ألف دين علينا", "سجّل عليه 15000 بيان سكر", "سجّل له 5000
// دفعة مقدمة", "استلمت من أحمد 20 ألف", "على محمد مليون ونص جنيه". "علينا"/"له" mean we owe the
// customer, "لنا"/"عليه"/"على فلان" that he owes us; money received counts as what we owe him.
import type { Action } from "../../schema.ts";
import * as words from "./lexicon.ts";
import { ask, firstOf, type Outcome, propose, questions, texts } from "./outcome.ts";
import type { Sentence } from "./sentence.ts";
import { isWord } from "./text.ts";

type Direction = "we_owe" | "owed_to_us";

export function readMovement(s: Sentence): Outcome {
  s.skipVerbs(words.recordVerbs);
  let direction: Direction | undefined = s.answers.direction;
  let description: string | undefined;
  let customer: string | undefined;

  const received = s.find(words.receivedVerbs);
  const paid = s.find(words.paidVerbs);
  if (received >= 0 || paid >= 0) {
    const at = received >= 0 ? received : paid;
    s.use(at);
    direction ??= received >= 0 ? "we_owe" : "owed_to_us";
    description = received >= 0 ? "دفعة مستلمة" : "دفعة مدفوعة";
    // "دفع أحمد 5000": the one who paid follows the verb.
    if (received >= 0 && s.mode !== "customer" && isWord(s.tokens[at + 1]) && !s.isNameStop(at + 1)) {
      customer = s.name(at + 1, s.context.customers)?.name;
    }
  }

  for (let i = 0; i < s.tokens.length; i++) {
    if (s.isUsed(i)) continue;
    const key = s.key(i);
    if (words.debtWords.has(key) || words.amountWords.has(key)) s.use(i);
    else if (words.weOwe.has(key)) {
      s.use(i);
      direction ??= "we_owe";
    } else if (words.owedToUs.has(key)) {
      s.use(i);
      direction ??= "owed_to_us";
    }
  }

  const amount = s.amount();
  if (amount) s.use(amount.start, amount.end);
  const currency = s.currency();

  if (s.mode !== "customer" && !customer) {
    const found = findCustomer(s);
    customer = found?.name;
    if (found?.owes) direction ??= "owed_to_us";
  }
  customer = s.answers.customer ?? customer;

  const marker = s.find(words.descriptionMarkers);
  if (marker >= 0) {
    s.use(marker);
    description = s.rest(marker + 1) || description;
  } else {
    description = s.rest() || description;
  }

  if (s.mode !== "customer" && !customer) return ask("customer", questions.customer, firstOf(s.context.customers));
  const value = s.answers.amount ?? amount?.value;
  if (value === undefined) return ask("amount", questions.amount);
  if (!direction) return ask("direction", questions.direction, questions.directionOptions);
  const code = s.answers.currency ?? currency;
  if (code && s.context.currencies.length && !s.context.currencies.some((c) => c.toUpperCase() === code)) {
    return ask("currency", questions.currency(code), firstOf(s.context.currencies));
  }

  const action: Action = { type: "add_movement", amount: value, direction };
  if (customer) action.customer = customer;
  const chosen = code ?? s.context.defaultCurrency ?? undefined;
  if (chosen) action.currency = chosen;
  if (description) action.description = description;
  return propose(texts.movementReady, action);
}

/**
 * The customer a movement names: "لإبراهيم", "لـ إبراهيم", "على إبراهيم" (he owes us), "من أحمد",
 * "عند أحمد", "العميل أحمد", "حساب أحمد".
 */
function findCustomer(s: Sentence): { name: string; owes: boolean } | undefined {
  const known = s.context.customers;
  for (let i = 0; i < s.tokens.length; i++) {
    if (s.isUsed(i) || !isWord(s.tokens[i])) continue;
    const key = s.key(i);
    const text = s.tokens[i].text;
    if (["علي", "من", "عند", "ل"].includes(key) || words.customerWords.has(key)) {
      if (!isWord(s.tokens[i + 1]) || s.isNameStop(i + 1)) continue;
      const found = s.name(i + 1, known);
      if (!found) continue;
      s.use(i);
      return { name: found.name, owes: key === "علي" || key === "عند" };
    }
    // A name written with its preposition: "لإبراهيم" (not "لنا", "له", "لدفتر", …).
    if (key.startsWith("ل") && key.length > 2 && !s.isNameStop(i) && !words.pronouns.has(key)) {
      const found = s.name(i, known, text.slice(1));
      if (found) return { name: found.name, owes: false };
    }
  }
  return undefined;
}
