// Changing and emptying rows of the page on screen: "عدّل سعر السكر إلى 125 ألف", "غيّر عدد الزيت
// إلى 5", "غيّر اسم السطر 2 إلى أرز", "احذف السكر", "امسح السطر 3". An item is found by its name
// among the page's rows (the context's rows_on_current_page); a row may be named by its number.
import type { Action } from "../../schema.ts";
import type { PageRow } from "../../request.ts";
import * as words from "./lexicon.ts";
import { ask, type Outcome, propose, questions, texts } from "./outcome.ts";
import type { Sentence } from "./sentence.ts";
import { bare, fold, isNumber } from "./text.ts";

type Field = "unit_price" | "quantity" | "name";

export function readRowChange(s: Sentence, deleting: boolean): Outcome {
  s.skipVerbs(deleting ? words.deleteVerbs : words.editVerbs);
  const notebook = s.mode === "notebook" ? undefined : s.notebook();
  const page = s.page();
  let field: Field | undefined;
  for (
    const [list, f] of [[words.priceWords, "unit_price"], [words.quantityWords, "quantity"], [
      words.nameWords,
      "name",
    ]] as const
  ) {
    const at = s.find(list);
    if (at >= 0 && !field) {
      field = f;
      s.use(at);
    }
  }

  // The row by number, else the words up to "إلى" name the item.
  let row = s.answers.row ?? rowNamed(s);
  const toAt = s.find(words.toWords);
  const targetEnd = toAt >= 0 ? toAt : firstAmount(s);
  const target = s.rest(0, targetEnd);
  if (toAt >= 0) s.use(toAt);

  if (row === undefined) {
    if (s.mode !== "notebook") return { kind: "reply", reply: texts.openNotebookFirst };
    if (!target) return { kind: "unknown" };
    const matches = rowsNamed(s.context.rows, target);
    if (!matches.length) return { kind: "reply", reply: texts.rowNotFound(target) };
    if (matches.length > 1) {
      return ask("row", questions.row, matches.slice(0, 6).map((r) => `السطر ${r.row}: ${r.name}`));
    }
    row = matches[0].row;
  } else if (s.mode !== "notebook" && !notebook) {
    return { kind: "reply", reply: texts.openNotebookFirst };
  } else {
    s.use(0, targetEnd);
  }

  if (row < 1 || row > 22 || !Number.isInteger(row)) return { kind: "reply", reply: texts.rowOutOfRange };
  const action: Action = { type: deleting ? "delete_item" : "update_item", row };
  if (notebook) action.notebook = notebook;
  const onPage = page ?? (s.mode === "notebook" ? s.context.currentPage ?? undefined : undefined);
  if (onPage) action.page = onPage;
  if (deleting) return propose(texts.editReady, action);

  field ??= "unit_price";
  if (field === "name") {
    const name = s.rest(targetEnd);
    if (!name) return { kind: "unknown" };
    action.name = name;
  } else {
    const value = s.answers.amount ?? s.amount(targetEnd)?.value;
    if (value === undefined) return ask("amount", field === "quantity" ? questions.quantity : questions.price);
    action[field] = value;
  }
  return propose(texts.editReady, action);
}

/** "السطر 3", "السطر الثالث", "آخر سطر", "السطر الأخير" (the last row that holds an item). */
function rowNamed(s: Sentence): number | undefined {
  const at = s.find(words.rowWords);
  if (at < 0) return undefined;
  const next = s.tokens[at + 1];
  if (isNumber(next)) {
    s.use(at, at + 2);
    return next.value;
  }
  const ordinal = words.ordinals[s.key(at + 1)];
  if (ordinal !== undefined) {
    s.use(at, at + 2);
    return ordinal;
  }
  const last = words.lastWords.has(s.key(at + 1)) ? at + 1 : words.lastWords.has(s.key(at - 1)) ? at - 1 : -1;
  if (last < 0 || !s.context.rows.length) return undefined;
  s.use(Math.min(at, last), Math.max(at, last) + 1);
  return Math.max(...s.context.rows.map((r) => r.row));
}

function firstAmount(s: Sentence): number {
  return s.amount()?.start ?? s.tokens.length;
}

/** Rows whose item is the name (article aside), else those that contain it. */
function rowsNamed(rows: PageRow[], name: string): PageRow[] {
  const key = (text: string) => fold(text).split(/\s+/).filter((w) => w).map(bare).join(" ");
  const wanted = key(name);
  const exact = rows.filter((r) => key(r.name) === wanted);
  if (exact.length || !wanted) return exact;
  return rows.filter((r) => key(r.name) && (key(r.name).includes(wanted) || wanted.includes(key(r.name))));
}
