// Which kind of command a text is, tried from the most specific words to the least, and its
// reading by that kind's rules.
import type { Command } from "../types.ts";
import {
  creation,
  isSampleFill,
  isTheme,
  openPage,
  pageOpened,
  readCreation,
  readPrint,
  readSampleFill,
  readTheme,
} from "./app_actions.ts";
import { readItems } from "./items.ts";
import * as words from "./lexicon.ts";
import { readMovements } from "./movement.ts";
import type { Outcome } from "./outcome.ts";
import { isQuery, readQuery } from "./queries.ts";
import { readRowChange } from "./rows.ts";
import { type Answers, Sentence } from "./sentence.ts";

export function read(command: Command, answers: Answers = {}, text = command.text): Outcome {
  const first = new Sentence(command, answers, text);
  if (!first.tokens.length) return { kind: "unknown" };
  if (isSampleFill(first)) return readSampleFill(first);
  if (isTheme(first)) return readTheme(first);
  if (first.startsWith(words.printVerbs)) return readPrint(first);
  const created = creation(first);
  if (created) return readCreation(first, created);
  const page = pageOpened(first);
  if (page) return openPage(page);
  if (isQuery(first)) return readQuery(first);
  if (first.startsWith(words.deleteVerbs)) return readRowChange(first, true);
  if (first.startsWith(words.editVerbs)) return readRowChange(first, false);
  const kind = moneyOrItems(first);
  if (kind === "items") return readItems(first);
  if (kind === "movement") return readMovements(first);
  return { kind: "unknown" };
}

/** A movement or notebook rows: by their own words, else by where the assistant was opened. */
function moneyOrItems(s: Sentence): "items" | "movement" | undefined {
  const items = s.tokens.some((_, i) => s.unitRef(i)) ||
    s.has(words.priceWords, words.notebookWords, words.eachWords, words.dualUnits, words.pageWords);
  const money = s.has(
    words.weOwe,
    words.owedToUs,
    words.debtWords,
    words.receivedVerbs,
    words.paidVerbs,
    words.amountWords,
    words.customerWords,
    words.paymentNouns,
  ) || s.tokens.some((_, i) => s.currencyAt(i) !== undefined);
  if (items && (!money || s.has(words.priceWords) || s.tokens.some((_, i) => s.unitRef(i)))) return "items";
  if (money) return "movement";
  if (s.mode === "notebook" && s.startsWith(words.recordVerbs)) return "items";
  if (s.mode === "customer" && s.amount()) return "movement";
  if (s.startsWith(words.recordVerbs) && s.amount() && hasPrefixedName(s)) return "movement";
  return undefined;
}

// "سجّل لإبراهيم 250 ألف": a name with its preposition and an amount.
function hasPrefixedName(s: Sentence): boolean {
  return s.tokens.some((t, i) =>
    t.kind === "word" && ((t.key.startsWith("ل") && t.key.length > 2 && !s.isNameStop(i)) ||
      (["علي", "ل"].includes(t.key) && !s.isNameStop(i + 1)))
  );
}
