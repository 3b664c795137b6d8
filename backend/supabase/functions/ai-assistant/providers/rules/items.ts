// Notebook rows: "أضف 3 كراتين زيت سعر الكرتونة 85 ألف", "أضف 5 جوالات سكر بـ 60 ألف للجوال لدفتر
// يعقوب", "أضف كرتونتين شاي بـ 7500 و 2 شوال دقيق بـ 52 ألف في الصفحة 3". Each item: a quantity
// (a number, or a unit's dual, or one), the unit word, the item's name and its unit price ("سعر
// الكرتونة", "بـ", "الواحد بـ"; "بـ … للكل" is the price of them all).
import type { Action } from "../../schema.ts";
import * as words from "./lexicon.ts";
import { readAmount, startsAmount } from "./numbers.ts";
import { ask, firstOf, type Outcome, propose, questions, texts } from "./outcome.ts";
import type { Sentence } from "./sentence.ts";
import { isWord, joinWords, type Token } from "./text.ts";

interface Item {
  name: string;
  quantity: number;
  unit_price?: number;
}

export function readItems(s: Sentence): Outcome {
  s.skipVerbs(words.recordVerbs);
  const notebook = s.answers.notebook ?? s.notebook();
  const page = s.page();
  const items = segments(s).map(readItem).filter((item): item is Item => item !== null);
  if (!items.length) return { kind: "unknown" };
  if (s.mode !== "notebook" && !notebook) {
    return ask("notebook", questions.itemsNotebook, firstOf(s.context.notebooks));
  }
  return propose(texts.itemsReady, addItems(s, items, notebook, page));
}

export function addItems(s: Sentence, items: Item[], notebook?: string, page?: number): Action {
  const action: Action = { type: "add_items", items };
  if (s.mode !== "notebook" && notebook) action.notebook = notebook;
  if (page) action.page = page;
  return action;
}

/** The unused tokens cut into one run per item, at "،", "," and "و" before a quantity or unit. */
function segments(s: Sentence): Token[][] {
  const out: Token[][] = [[]];
  s.tokens.forEach((t, i) => {
    if (s.isUsed(i)) return;
    const next = i + 1;
    const splits = (t.kind === "mark" && ["،", ",", "+", "؛", "."].includes(t.text)) ||
      (isWord(t) && t.key === "و" && (startsAmount(s.tokens, next) || s.unitRef(next) ||
        words.dualUnits.has(s.key(next))));
    if (splits) out.push([]);
    else if (t.kind !== "mark") out[out.length - 1].push(t);
  });
  return out.filter((segment) => segment.length);
}

const isUnit = (t: Token | undefined) =>
  isWord(t) && [t.key, t.key.replace(/^(لل|بال|ال|ل)/, "")].some((k) => words.unitWords.has(k));

function readItem(tokens: Token[]): Item | null {
  let i = 0;
  let quantity: number | undefined;
  const ends = (j: number) => j >= tokens.length || isUnit(tokens[j]) || !isWord(tokens[j]);
  const amount = readAmount(tokens, 0, ends);
  if (amount) {
    quantity = amount.value;
    i = amount.end;
  } else if (isWord(tokens[0]) && words.dualUnits.has(tokens[0].key)) {
    quantity = 2;
    i = 1;
  }
  if (isUnit(tokens[i])) {
    i++;
    quantity ??= 1;
  }
  if (tokens[i]?.key === "من") i++;
  const nameStart = i;
  while (i < tokens.length && !startsPrice(tokens, i)) i++;
  const name = joinWords(tokens.slice(nameStart, i).filter((t) => !words.fillerWords.has(t.key)));
  if (!name) return null;
  const item: Item = { name, quantity: quantity ?? 1 };
  // The price: its words, the unit it is per ("الكرتونة", "للجوال"), then the amount.
  while (i < tokens.length && !startsAmount(tokens, i)) i++;
  const price = readAmount(tokens, i, () => true);
  if (price) {
    const whole = tokens.slice(price.end).some((t) => words.wholeWords.has(t.key));
    item.unit_price = whole && item.quantity ? price.value / item.quantity : price.value;
  }
  return item;
}

function startsPrice(tokens: Token[], i: number): boolean {
  const t = tokens[i];
  if (!isWord(t)) return startsAmount(tokens, i);
  return words.priceWords.has(t.key) || words.eachWords.has(t.key) || t.key === "ب" || startsAmount(tokens, i);
}
