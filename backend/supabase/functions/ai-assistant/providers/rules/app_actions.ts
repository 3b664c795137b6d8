// Commands about the program itself and new records: "افتح الإعدادات", "غيّر اللون إلى الأخضر",
// "فعّل الوضع الداكن", "اطبع كشف حساب إبراهيم", "أضف عميل اسمه محمد رقمه 0912345678", "أنشئ دفتر
// باسم يعقوب", "املأ الصفحة ببيانات تجريبية".
import type { Action } from "../../schema.ts";
import { addItems } from "./items.ts";
import * as words from "./lexicon.ts";
import { ask, type Outcome, propose, questions, texts } from "./outcome.ts";
import type { Sentence } from "./sentence.ts";
import { fold, isWord } from "./text.ts";

/** The page a command opens: a verb of opening and a page's name. */
export function pageOpened(s: Sentence): string | undefined {
  const text = ` ${s.tokens.filter(isWord).map((t) => t.key).join(" ")} `;
  // A page's name alone: "الإعدادات", "تواصل معنا".
  const alone = words.pagePhrases.find(([phrase]) => [` ${fold(phrase)} `, ` صفحه ${fold(phrase)} `].includes(text));
  if (alone) return alone[1];
  if (!s.startsWith(words.openVerbs)) return undefined;
  for (const [phrase, page] of words.pagePhrases) {
    const folded = fold(phrase);
    // "الإعدادات", "للإعدادات", "بالإعدادات", "لإعدادات"
    const forms = [folded, `ل${folded}`, `ب${folded}`];
    if (folded.startsWith("ال")) forms.push(`لل${folded.slice(2)}`);
    if (forms.some((form) => text.includes(` ${form} `))) return page;
  }
  // "افتح دفتر يعقوب": the notebooks are where it is.
  if (s.has(words.notebookWords)) return "notebooks";
  return undefined;
}

export function openPage(page: string): Outcome {
  return propose(texts.openPage, { type: "open_page", page });
}

export function isTheme(s: Sentence): boolean {
  const colour = s.tokens.some((t) => isWord(t) && colourOf(t.key));
  const mode = s.has(words.darkWords, words.lightWords);
  return (s.has(words.themeWords) && (colour || mode || s.startsWith(words.editVerbs))) ||
    (mode && !s.has(words.notebookWords));
}

// "الأخضر", "للبنفسجي", "بالأحمر"
const colourOf = (key: string) => words.colourWords[key] ?? words.colourWords[key.replace(/^(لل|بال|ال|ب|ل)/, "")];

export function readTheme(s: Sentence): Outcome {
  const action: Action = { type: "change_theme" };
  const colour = s.answers.colour ?? s.tokens.map((t) => (isWord(t) ? colourOf(t.key) : undefined)).find((c) => c);
  if (colour) action.color = colour;
  const dark = s.has(words.darkWords);
  const light = s.has(words.lightWords);
  if (dark || light) action.dark_mode = dark && !s.has(words.offVerbs);
  if (!("color" in action) && !("dark_mode" in action)) {
    return ask("colour", questions.colour, questions.colourOptions);
  }
  return propose(texts.theme, action);
}

export function readPrint(s: Sentence): Outcome {
  let i = s.skipVerbs(words.printVerbs);
  const action: Action = { type: "print_statement" };
  if (s.mode !== "customer") {
    // "كشف حساب إبراهيم", "كشف إبراهيم", "كشف حساب لإبراهيم"
    while (i < s.tokens.length && words.statementWords.has(s.key(i))) i++;
    const word = s.tokens[i];
    if (isWord(word) && !words.pronouns.has(word.key)) {
      const first = word.key.startsWith("ل") && word.key.length > 2 ? word.text.slice(1) : word.text;
      const name = s.answers.customer ?? s.name(i, s.context.customers, first)?.name;
      if (name) action.customer = name;
    }
  }
  return propose(texts.print, action);
}

/** "أضف عميل …", "أنشئ دفتر …", "افتح حساب جديد …": which record, or undefined. */
export function creation(s: Sentence): "customer" | "notebook" | undefined {
  let i = 0;
  while (words.fillerWords.has(s.key(i))) i++;
  if (!words.createVerbs.has(s.key(i))) return undefined;
  while (words.fillerWords.has(s.key(i + 1))) i++;
  const what = s.key(i + 1);
  if (words.newCustomerWords.has(what) && (what !== "حساب" || s.key(i + 2) === "جديد" || s.key(i) !== "افتح")) {
    return "customer";
  }
  if (what === "دفتر" && (s.key(i) !== "افتح" || s.key(i + 2) === "جديد")) return "notebook";
  return undefined;
}

export function readCreation(s: Sentence, what: "customer" | "notebook"): Outcome {
  let i = s.skipVerbs(words.createVerbs);
  while (words.newRecordWords.has(s.key(i))) s.use(i++);
  const phone = s.phone();
  // "… رقمه 0912…", "… و هاتفه …": the words that introduce the phone.
  for (let j = 0; j < s.tokens.length; j++) {
    const introduces = words.phoneWords.has(s.key(j)) ||
      (s.key(j) === "و" && (words.phoneWords.has(s.key(j + 1)) || s.isPhone(j + 1)));
    if (introduces) s.use(j);
  }
  const name = s.rest();
  if (!name) return { kind: "unknown" };
  const action: Action = what === "customer"
    ? { type: "create_customer", name }
    : { type: "create_notebook", title: name };
  if (phone) action.phone = phone;
  return propose(texts.createReady, action);
}

export function isSampleFill(s: Sentence): boolean {
  return s.startsWith(words.fillVerbs) && s.has(words.sampleWords);
}

/** Sample goods for the free rows of the page on screen (a whole page when it is full). */
export function readSampleFill(s: Sentence): Outcome {
  const free = 22 - s.context.rows.length;
  const goods = words.sampleGoods.slice(0, free > 0 ? free : 22);
  const items = goods.map(([name, quantity, unit_price]) => ({ name, quantity, unit_price }));
  if (s.mode !== "notebook") {
    const notebook = s.answers.notebook ?? s.notebook();
    if (!notebook) return ask("notebook", questions.itemsNotebook, s.context.notebooks.slice(0, 6));
    return propose(texts.itemsReady, addItems(s, items, notebook));
  }
  return propose(texts.itemsReady, addItems(s, items, undefined, s.context.currentPage ?? undefined));
}
