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

/**
 * The unused tokens cut into one run per item, at "،", "," and "و" before a quantity or unit, and
 * at a word joined to "و" after an item with its amount when another amount follows ("شاي 500
 * وسكر 2000").
 */
function segments(s: Sentence): Token[][] {
  const out: Token[][] = [[]];
  const complete = (segment: Token[]) =>
    segment.some((_, n) => startsAmount(segment, n)) &&
    segment.some((t, n) => isWord(t) && !startsAmount(segment, n) && !isUnit(t));
  s.tokens.forEach((t, i) => {
    if (s.isUsed(i)) return;
    const next = i + 1;
    const amountAhead = s.tokens.some((_, j) => j > i && startsAmount(s.tokens, j));
    if (isWord(t) && t.key.length > 2 && t.key.startsWith("و") && amountAhead && complete(out[out.length - 1])) {
      out.push([{ ...t, text: t.text.slice(1), key: t.key.slice(1) }]);
      return;
    }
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
const isBareUnit = (t: Token | undefined) => isWord(t) && (words.unitWords.has(t.key) || words.dualUnits.has(t.key));
const isCurrency = (t: Token) =>
  isWord(t) && ([t.key, t.key.replace(/^ب/, "")].some((k) => words.currencyNames[k] !== undefined) ||
    words.currencyAdjectives.has(t.key));
const isPriceWord = (t: Token | undefined) =>
  isWord(t) && (words.priceWords.has(t.key) || words.eachWords.has(t.key) || t.key === "ب");

/**
 * One item in any order of its parts: "3 كراتين زيت سعر الكرتونة 85 ألف", "زيت 3 كراتين 85 ألف",
 * "كرتونتين شاي بـ 7500", "4 علب صلصة بـ 10000 للكل". An amount before a unit word, or the first
 * of two amounts, counts; one after a price word, or after the count, is the unit price.
 */
function readItem(tokens: Token[]): Item | null {
  let quantity: number | undefined;
  let price: number | undefined;
  let whole = false;
  let priced = false;
  const name: Token[] = [];
  const ends = (j: number) => j >= tokens.length || !isWord(tokens[j]) || isUnit(tokens[j]);
  for (let i = 0; i < tokens.length;) {
    const t = tokens[i];
    const amount = readAmount(tokens, i, ends);
    if (amount) {
      const laterAmount = tokens.slice(amount.end).some((_, n) => startsAmount(tokens, amount.end + n));
      const counts = quantity === undefined && !priced &&
        (isBareUnit(tokens[amount.end]) || laterAmount || !name.length);
      if (counts) quantity = amount.value;
      else price ??= amount.value;
      i = amount.end;
      continue;
    }
    if (isWord(t) && words.dualUnits.has(t.key)) quantity ??= 2;
    else if (isBareUnit(t)) quantity ??= 1;
    else if (isPriceWord(t)) priced = true;
    else if (isWord(t) && words.wholeWords.has(t.key)) whole = true;
    else if (isCurrency(t)) priced = true;
    else if (
      !isUnit(t) && !(t.key === "من" && isBareUnit(tokens[i - 1])) && !words.fillerWords.has(t.key) &&
      !words.itemWords.has(t.key)
    ) {
      name.push(t);
    }
    i++;
  }
  const text = joinWords(name);
  if (!text) return null;
  const item: Item = { name: text, quantity: quantity ?? 1 };
  if (price !== undefined) item.unit_price = whole && item.quantity ? price / item.quantity : price;
  return item;
}
