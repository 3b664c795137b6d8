// Amounts as people say them: "250 ألف", "١٥٠٠٠", "15,000", "مليون ونص", "خمسة وعشرين ألف",
// "2 مليون و500 ألف", "ألفين". A multiplier scales the small terms before it; "و" carries the
// amount on only where what follows still belongs to it, so "85 ألف و 2 شوال" stays 85,000.
import { dualMultipliers, fractions, multipliers, numberWords } from "./lexicon.ts";
import { isNumber, isWord, type Token } from "./text.ts";

export interface Amount {
  value: number;
  /** Index of the first token after the amount. */
  end: number;
}

interface Term {
  base: number;
  multiplier: number;
  spoken: boolean;
  end: number;
}

const wordValue = (t: Token | undefined) => (isWord(t) ? numberWords[t.key] : undefined);
const multiplierOf = (t: Token | undefined) => (isWord(t) ? multipliers[t.key] : undefined);
const fractionOf = (t: Token | undefined) => (isWord(t) ? fractions[t.key] : undefined);

function readTerm(tokens: Token[], i: number): Term | null {
  const t = tokens[i];
  if (isWord(t) && dualMultipliers[t.key] !== undefined) {
    const m = dualMultipliers[t.key] / 2;
    return { base: 2, multiplier: m, spoken: true, end: i + 1 };
  }
  let base: number;
  let spoken = false;
  let j = i;
  if (isNumber(t)) {
    base = t.value!;
    j++;
  } else if (wordValue(t) !== undefined) {
    base = wordValue(t)!;
    spoken = true;
    j++;
    // "خمسة عشر"
    if (base < 10 && wordValue(tokens[j]) === 10) {
      base += 10;
      j++;
    }
  } else if (multiplierOf(t) !== undefined) {
    base = 1;
  } else if (fractionOf(t) !== undefined && multiplierOf(tokens[i + 1]) !== undefined) {
    // "ربع مليون", "نص ألف"
    base = fractionOf(t)!;
    spoken = true;
    j++;
  } else {
    return null;
  }
  // "3 ونص ألف": the half belongs to the number when a multiplier follows it.
  if (j > i && isWord(tokens[j]) && tokens[j].key === "و") {
    const fraction = fractionOf(tokens[j + 1]);
    if (fraction !== undefined && base >= 1 && multiplierOf(tokens[j + 2]) !== undefined) {
      base += fraction;
      j += 2;
    }
  }
  let multiplier = 1;
  while (multiplierOf(tokens[j]) !== undefined) multiplier *= multiplierOf(tokens[j++])!;
  return { base, multiplier, spoken, end: j };
}

export function startsAmount(tokens: Token[], i: number): boolean {
  return readTerm(tokens, i) !== null;
}

/**
 * The amount starting at tokens[i], or null. `endsAmount(j)` says whether the token at j may end
 * an amount that "و" carried on with a small number ("ألف و500" then "دين").
 */
export function readAmount(tokens: Token[], i: number, endsAmount: (j: number) => boolean = () => true): Amount | null {
  const term = readTerm(tokens, i);
  if (!term) return null;
  let total = 0;
  let small = 0;
  const add = (t: Term) => {
    if (t.multiplier > 1) {
      total += (small + t.base) * t.multiplier;
      small = 0;
    } else {
      small += t.base;
    }
  };
  add(term);
  let end = term.end;
  let last = term;
  for (;;) {
    const and = tokens[end];
    if (!isWord(and)) break;
    if (and.key !== "و") break;
    const fraction = fractionOf(tokens[end + 1]);
    if (fraction !== undefined && last.multiplier > 1) {
      total += fraction * last.multiplier;
      end += 2;
      break;
    }
    const next = readTerm(tokens, end + 1);
    if (!next) break;
    const smaller = last.multiplier > 1 && next.multiplier < last.multiplier &&
      (next.multiplier > 1 || (next.base < last.multiplier && endsAmount(next.end)));
    const spokenOn = last.multiplier === 1 && last.spoken && next.spoken;
    if (!smaller && !spokenOn) break;
    add(next);
    end = next.end;
    last = next;
  }
  const value = total + small;
  return Number.isFinite(value) ? { value, end } : null;
}
