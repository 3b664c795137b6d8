// What reading a command gives: actions to propose, a question that one missing piece needs, a
// plain answer, or nothing understood.
import type { Action } from "../../schema.ts";
import type { Slot } from "./sentence.ts";

export type Outcome =
  | { kind: "actions"; reply: string; actions: Action[] }
  | { kind: "question"; slot: Slot; question: string; options: string[] }
  | { kind: "reply"; reply: string }
  | { kind: "unknown" };

export const texts = {
  movementReady: "جهّزت الحركة، راجعها ثم أكّد الحفظ.",
  itemsReady: "جهّزت الأصناف، راجعها ثم أكّد الحفظ.",
  editReady: "جهّزت التعديل، راجعه ثم أكّد الحفظ.",
  createReady: "جهّزت الإضافة، أكّدها للحفظ.",
  balance: "إليك الرصيد.",
  total: "إليك المجموع.",
  openPage: "سأفتح الصفحة المطلوبة.",
  theme: "جهّزت المظهر الجديد، اضغط «تنفيذ» لتطبيقه.",
  print: "سأفتح كشف الحساب للطباعة.",
  unknown: "لم أفهم الأمر. جرّب مثلاً: «سجّل لإبراهيم 250 ألف دين علينا» أو «كم صافي حساباتنا؟».",
  cancelled: "حسناً، لن أسجّل شيئاً.",
  openNotebookFirst: "افتح الدفتر أولاً ثم اطلب التعديل، أو اذكر اسم الدفتر ورقم السطر.",
  rowNotFound: (name: string) => `لم أجد «${name}» في هذه الصفحة.`,
  rowOutOfRange: "رقم السطر من 1 إلى 22.",
  unknownColour: "الألوان المتاحة: الأخضر والبنفسجي والأحمر.",
};

export const questions = {
  customer: "لأي عميل أسجّل المبلغ؟",
  amount: "كم المبلغ؟",
  direction: "هل المبلغ دين لنا أم دين علينا؟",
  directionOptions: ["دين لنا", "دين علينا"],
  currency: (named: string) => `العملة ${named} غير موجودة في التطبيق. بأي عملة أسجّل المبلغ؟`,
  itemsNotebook: "في أي دفتر أضيف الأصناف؟",
  totalNotebook: "مجموع أي دفتر تريد؟",
  price: "كم السعر الجديد؟",
  quantity: "كم العدد الجديد؟",
  row: "أي سطر تقصد؟",
  colour: "أي لون تريد؟",
  colourOptions: ["أخضر", "بنفسجي", "أحمر"],
};

export const ask = (slot: Slot, question: string, options: string[] = []): Outcome => ({
  kind: "question",
  slot,
  question,
  options,
});

export const propose = (reply: string, ...actions: Action[]): Outcome => ({ kind: "actions", reply, actions });

/** The first entries of a list, as answer options. */
export const firstOf = (list: string[], n = 6) => list.filter((s) => s).slice(0, n);
