// The two questions the program answers at once: balances ("كم صافي حساباتنا؟", "كم رصيده الآن؟",
// "كم على إبراهيم؟", "رصيد أحمد") and notebook totals ("كم مجموع هذه الصفحة؟", "مجموع الصفحة 2",
// "المجموع الكلي للدفتر", "كم مجموع دفتر يعقوب؟").
import type { Action } from "../../schema.ts";
import * as words from "./lexicon.ts";
import { ask, firstOf, type Outcome, propose, questions, texts } from "./outcome.ts";
import type { Sentence } from "./sentence.ts";
import { isWord } from "./text.ts";

export function isQuery(s: Sentence): boolean {
  if (s.startsWith(words.recordVerbs) || s.startsWith(words.editVerbs) || s.startsWith(words.deleteVerbs)) {
    return false;
  }
  const asks = (s.has(words.questionWords) || s.hasMark("؟", "?")) &&
    s.tokens.some((t) => isWord(t) && !words.questionWords.has(t.key));
  // "كم على محمد؟", "كم لإبراهيم؟": a question with no amount in it asks for a balance.
  return s.has(words.totalWords) || s.has(words.balanceWords) || (asks && !s.amount());
}

export function readQuery(s: Sentence): Outcome {
  return s.has(words.totalWords) ? readTotal(s) : readBalance(s);
}

function readTotal(s: Sentence): Outcome {
  const notebook = s.answers.notebook ?? (s.mode === "notebook" ? undefined : s.notebook());
  const pageAt = s.find(words.pageWords);
  const page = s.page();
  const action: Action = { type: "notebook_total" };
  action.scope = pageAt >= 0 && !s.has(words.wholeNotebookWords) ? "page" : "notebook";
  if (page) action.page = page;
  if (s.mode !== "notebook") {
    if (!notebook) return ask("notebook", questions.totalNotebook, firstOf(s.context.notebooks));
    action.notebook = notebook;
  }
  return propose(texts.total, action);
}

function readBalance(s: Sentence): Outcome {
  const action: Action = { type: "customer_balance" };
  if (s.mode !== "customer") {
    const name = s.answers.customer ?? balanceName(s);
    if (name) action.customer = name;
  }
  return propose(texts.balance, action);
}

/** "رصيد أحمد", "حساب أحمد", "كم على أحمد", "كم لأحمد", "كم لنا عند أحمد", "الرصيد مع أحمد". */
function balanceName(s: Sentence): string | undefined {
  const known = s.context.customers;
  for (let i = 0; i < s.tokens.length; i++) {
    const key = s.key(i);
    if (!isWord(s.tokens[i]) || s.isUsed(i)) continue;
    const opens = ["رصيد", "الرصيد", "حساب", "علي", "عند", "ل", "مع"].includes(key) || words.customerWords.has(key);
    if (opens && isWord(s.tokens[i + 1]) && !s.isNameStop(i + 1) && !words.questionWords.has(s.key(i + 1))) {
      return s.name(i + 1, known)?.name;
    }
    if (key.startsWith("ل") && key.length > 2 && !s.isNameStop(i) && !words.pronouns.has(key)) {
      return s.name(i, known, s.tokens[i].text.slice(1))?.name;
    }
  }
  // "محمد كم رصيده؟"
  return s.knownName(known);
}
