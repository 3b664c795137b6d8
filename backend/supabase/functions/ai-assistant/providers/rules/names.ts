// Names of customers and notebooks in a command: the longest name of the context's list that the
// words starting there spell (by folded keys, with or without the article), else the words up to
// the first that cannot be part of a name.
import { bare, fold, isWord, joinWords, type Token } from "./text.ts";

export interface NameMatch {
  name: string;
  end: number;
  known: boolean;
}

const key = (text: string) => fold(text).replace(/\s+/g, " ").trim();
const words = (text: string) => key(text).split(" ").map(bare);

/**
 * The name starting at tokens[i] (the first word may carry a prefix, cut by `firstWord`), or null.
 * `stops(j)` marks tokens that end a name that is not in the list.
 */
export function readName(
  tokens: Token[],
  i: number,
  known: string[],
  stops: (j: number) => boolean,
  firstWord: string = tokens[i]?.text ?? "",
  maxWords = 3,
): NameMatch | null {
  if (!isWord(tokens[i]) || !firstWord) return null;
  const spelled = (n: number) => [firstWord, ...tokens.slice(i + 1, i + n).map((t) => t.text)];
  let best: NameMatch | null = null;
  for (const name of known) {
    const wanted = words(name);
    if (!wanted.length || !wanted[0]) continue;
    const got = spelled(wanted.length);
    if (got.length < wanted.length || tokens.slice(i, i + wanted.length).some((t) => !isWord(t))) continue;
    if (got.every((w, n) => bare(fold(w)) === wanted[n]) && (!best || wanted.length > best.end - i)) {
      best = { name, end: i + wanted.length, known: true };
    }
  }
  if (best) return best;
  let end = i + 1;
  while (end < tokens.length && end - i < maxWords && isWord(tokens[end]) && !stops(end)) end++;
  return { name: joinWords([{ ...tokens[i], text: firstWord }, ...tokens.slice(i + 1, end)]), end, known: false };
}

export function isKnown(name: string, known: string[]): boolean {
  const wanted = words(name).join(" ");
  return known.some((k) => words(k).join(" ") === wanted);
}

/** The list's own spelling of a name the user wrote differently, or the name as written. */
export function canonical(name: string, known: string[]): string {
  const wanted = words(name).join(" ");
  return known.find((k) => words(k).join(" ") === wanted) ?? name;
}
