// Money movements: "سجّل لإبراهيم 250 ألف دين علينا", "سجّل عليه 15000 بيان سكر", "سجّل له 5000
// دفعة مقدمة", "استلمت من أحمد 20 ألف", "على محمد مليون ونص جنيه". "علينا"/"له" mean we owe the
// customer, "لنا"/"عليه"/"على فلان" that he owes us; money received counts as what we owe him.
import type { Action } from "../../schema.ts";
import * as words from "./lexicon.ts";
import { readAmount, startsAmount } from "./numbers.ts";
import { ask, firstOf, type Outcome, propose, questions, texts } from "./outcome.ts";
import { Sentence } from "./sentence.ts";
import { isWord, joinWords, type Token } from "./text.ts";

type Direction = "we_owe" | "owed_to_us";

/**
 * One movement per clause: "سجل 5000 على محمد و 3000 على أحمد", "سجل لمحمد 20 ألف دين لنا و 5
 * آلاف علينا". A clause without its own customer, direction or currency takes the one before.
 */
export function readMovements(s: Sentence): Outcome {
  const clauses = clausesOf(s);
  if (clauses.length < 2) return readMovement(s);
  const actions: Action[] = [];
  let before: Action | undefined;
  for (const clause of clauses) {
    const outcome = readMovement(new Sentence(s.command, s.answers, joinWords(clause)), before);
    if (outcome.kind !== "actions") return outcome;
    actions.push(...outcome.actions);
    before = outcome.actions[0];
  }
  return propose(texts.movementReady, ...actions);
}

/** The tokens cut at "و" or "،" where an amount came before and another follows (never inside "ألف و500"). */
function clausesOf(s: Sentence): Token[][] {
  const tokens = s.tokens;
  const inAmount = new Set<number>();
  const starts: number[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const amount = !s.isPhone(i) && startsAmount(tokens, i) ? readAmount(tokens, i, s.endsAmount) : null;
    if (!amount) continue;
    starts.push(i);
    for (let j = i; j < amount.end; j++) inAmount.add(j);
    i = amount.end - 1;
  }
  const clauses: Token[][] = [[]];
  let amountSoFar = false;
  tokens.forEach((t, i) => {
    const joins = !inAmount.has(i) &&
      ((isWord(t) && t.key === "و") || (t.kind === "mark" && ["،", ","].includes(t.text)));
    if (joins && amountSoFar && starts.some((start) => start > i)) {
      clauses.push([]);
      amountSoFar = false;
      return;
    }
    if (starts.includes(i)) amountSoFar = true;
    clauses[clauses.length - 1].push(t);
  });
  return clauses;
}

export function readMovement(s: Sentence, before?: Action): Outcome {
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

  // "دفعة من محمد", "دفعة منه" (received), "دفعة لمحمد" (paid): the description says which.
  const noun = s.find(words.paymentNouns);
  if (noun >= 0 && direction === undefined) {
    const next = s.key(noun + 1);
    if (["من", "منه", "منها"].includes(next)) {
      if (next !== "من") s.use(noun + 1);
      direction = "we_owe";
      description ??= "دفعة مستلمة";
    } else if (next.startsWith("ل") && !words.weOwe.has(next) && !words.owedToUs.has(next)) {
      direction = "owed_to_us";
      description ??= "دفعة مدفوعة";
    }
    if (direction) s.use(noun);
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
  // "محمد عليه 5000": a name of the list without a preposition.
  if (s.mode !== "customer" && !customer) customer = s.knownName(s.context.customers);
  customer = s.answers.customer ?? customer ?? (before?.customer as string | undefined);
  direction ??= before?.direction as Direction | undefined;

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
  const code = s.answers.currency ?? currency ?? (before ? before.currency as string | undefined : undefined);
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
