// The rules provider: Arabic commands and the actions (or the question) they give, with the
// context the program sends from each screen.
import assert from "node:assert/strict";
import { answerRules } from "../ai-assistant/providers/rules/index.ts";
import { readAmount } from "../ai-assistant/providers/rules/numbers.ts";
import { Sentence } from "../ai-assistant/providers/rules/sentence.ts";
import type { Context, Mode, Previous } from "../ai-assistant/request.ts";
import { checkReply } from "../ai-assistant/schema.ts";

const context: Context = {
  notebooks: ["يعقوب", "دفتر المحل"],
  customers: ["أحمد علي", "محمد", "إبراهيم"],
  currencies: ["SDG", "USD"],
  defaultCurrency: "SDG",
  notebook: "المخزن",
  currentPage: 2,
  pages: [1, 2],
  rows: [
    { row: 1, name: "سكر", quantity: 2, unitPrice: 60000 },
    { row: 3, name: "زيت", quantity: 1, unitPrice: 85000 },
    { row: 4, name: "زيت سمسم", quantity: 1, unitPrice: 9000 },
  ],
  customer: "إبراهيم",
};

interface Case {
  mode: Mode;
  text: string;
  previous?: Previous;
  context?: Partial<Context>;
  actions?: Record<string, unknown>[];
  question?: string;
  options?: string[];
  reply?: string;
}

const movement = (fields: Record<string, unknown>) => ({ type: "add_movement", currency: "SDG", ...fields });
const direction = "هل المبلغ دين لنا أم دين علينا؟";

const cases: Record<string, Case> = {
  // Movements
  "a debt against us in thousands for a new customer": {
    mode: "general",
    text: "سجّل لإبراهيم 250 ألف دين علينا",
    context: { customers: [] },
    actions: [movement({ customer: "إبراهيم", amount: 250000, direction: "we_owe" })],
  },
  "the customer's own spelling from the list, without marks": {
    mode: "general",
    text: "سجل لابراهيم ٢٥٠ الف دين علينا",
    actions: [movement({ customer: "إبراهيم", amount: 250000, direction: "we_owe" })],
  },
  "«على فلان» is owed to us, in a currency by its Arabic name, Arabic-Indic digits with a separator": {
    mode: "general",
    text: "سجل على أحمد علي ١٬٥٠٠ دولار",
    actions: [movement({ customer: "أحمد علي", amount: 1500, currency: "USD", direction: "owed_to_us" })],
  },
  "a currency by its code in lower case": {
    mode: "general",
    text: "سجل لمحمد 20 usd دين لنا",
    actions: [movement({ customer: "محمد", amount: 20, currency: "USD", direction: "owed_to_us" })],
  },
  "money received counts as what we owe, a million and a half": {
    mode: "general",
    text: "استلمت من محمد مليون ونص",
    actions: [movement({ customer: "محمد", amount: 1500000, direction: "we_owe", description: "دفعة مستلمة" })],
  },
  "a quarter of a million": {
    mode: "general",
    text: "سجل لمحمد ربع مليون دين علينا",
    actions: [movement({ customer: "محمد", amount: 250000, direction: "we_owe" })],
  },
  "an item priced at half a million": {
    mode: "notebook",
    text: "أضف 2 سكر بـ نص مليون",
    actions: [{ type: "add_items", items: [{ name: "سكر", quantity: 2, unit_price: 500000 }] }],
  },
  "money we paid is owed to us": {
    mode: "general",
    text: "دفعت لمحمد 3000",
    actions: [movement({ customer: "محمد", amount: 3000, direction: "owed_to_us", description: "دفعة مدفوعة" })],
  },
  "millions and thousands joined by «و»": {
    mode: "general",
    text: "سجل 2 مليون و500 ألف لنا على محمد",
    actions: [movement({ customer: "محمد", amount: 2500000, direction: "owed_to_us" })],
  },
  "a small amount after «و» that ends the amount belongs to it": {
    mode: "general",
    text: "سجل على محمد ألف و500 دين",
    actions: [movement({ customer: "محمد", amount: 1500, direction: "owed_to_us" })],
  },
  "hundreds in one word": {
    mode: "general",
    text: "قيد على محمد مبلغ خمسمية",
    actions: [movement({ customer: "محمد", amount: 500, direction: "owed_to_us" })],
  },
  "amounts in words": {
    mode: "general",
    text: "سجل خمسة وعشرين ألف علينا لمحمد",
    actions: [movement({ customer: "محمد", amount: 25000, direction: "we_owe" })],
  },
  "two thousand in one word, with a description after «بيان»": {
    mode: "general",
    text: "سجل على محمد ألفين بيان رصيد قديم",
    actions: [movement({ customer: "محمد", amount: 2000, direction: "owed_to_us", description: "رصيد قديم" })],
  },
  "a description after «من أجل»": {
    mode: "general",
    text: "سجل على محمد 3000 من أجل الغاز",
    actions: [movement({ customer: "محمد", amount: 3000, direction: "owed_to_us", description: "الغاز" })],
  },
  "thousands with a comma": {
    mode: "general",
    text: "سجل لأحمد علي 15,000 دين لنا",
    actions: [movement({ customer: "أحمد علي", amount: 15000, direction: "owed_to_us" })],
  },
  "customer screen: «عليه» is owed to us, the rest describes it": {
    mode: "customer",
    text: "سجّل عليه 15000 بيان سكر",
    actions: [movement({ amount: 15000, direction: "owed_to_us", description: "سكر" })],
  },
  "customer screen: «له» is what we owe": {
    mode: "customer",
    text: "سجّل له 5000 دفعة مقدمة",
    actions: [movement({ amount: 5000, direction: "we_owe", description: "دفعة مقدمة" })],
  },

  "a customer of the list named without a preposition": {
    mode: "general",
    text: "محمد عليه 5000",
    actions: [movement({ customer: "محمد", amount: 5000, direction: "owed_to_us" })],
  },
  "a payment by its noun, from the customer": {
    mode: "general",
    text: "سجل دفعة من محمد 5000",
    actions: [movement({ customer: "محمد", amount: 5000, direction: "we_owe", description: "دفعة مستلمة" })],
  },
  "a currency's nationality is part of its name": {
    mode: "general",
    text: "سجّل على محمد ٢٥٠ ألف جنيه سوداني",
    actions: [movement({ customer: "محمد", amount: 250000, direction: "owed_to_us" })],
  },

  "two movements in one command": {
    mode: "general",
    text: "سجل 5000 على محمد و 3000 على أحمد علي",
    actions: [
      movement({ customer: "محمد", amount: 5000, direction: "owed_to_us" }),
      movement({ customer: "أحمد علي", amount: 3000, direction: "owed_to_us" }),
    ],
  },
  "the second clause keeps the customer and the currency, with a direction of its own": {
    mode: "general",
    text: "سجل لمحمد 20 دولار دين لنا و 5 علينا",
    actions: [
      movement({ customer: "محمد", amount: 20, currency: "USD", direction: "owed_to_us" }),
      movement({ customer: "محمد", amount: 5, currency: "USD", direction: "we_owe" }),
    ],
  },
  "a clause without a direction takes the one before": {
    mode: "general",
    text: "سجل لنا 5000 على محمد و 3000 لأحمد علي",
    actions: [
      movement({ customer: "محمد", amount: 5000, direction: "owed_to_us" }),
      movement({ customer: "أحمد علي", amount: 3000, direction: "owed_to_us" }),
    ],
  },
  "«و» inside an amount does not cut the command": {
    mode: "general",
    text: "سجل على محمد ألف و500 و 300 على أحمد علي",
    actions: [
      movement({ customer: "محمد", amount: 1500, direction: "owed_to_us" }),
      movement({ customer: "أحمد علي", amount: 300, direction: "owed_to_us" }),
    ],
  },
  "a comma before the only amount does not cut the command": {
    mode: "general",
    text: "سجل على محمد، 5000 دين",
    actions: [movement({ customer: "محمد", amount: 5000, direction: "owed_to_us" })],
  },
  "a description with «و» is one movement": {
    mode: "general",
    text: "سجل على محمد 5000 بيان سكر و زيت",
    actions: [movement({ customer: "محمد", amount: 5000, direction: "owed_to_us", description: "سكر و زيت" })],
  },
  "a payment from the customer on screen": {
    mode: "customer",
    text: "سجل دفعة منه 3000",
    actions: [movement({ amount: 3000, direction: "we_owe", description: "دفعة مستلمة" })],
  },

  // Questions asked back, and their answers
  "no direction: asked back with the two choices": {
    mode: "general",
    text: "سجّل لإبراهيم 250 ألف",
    question: direction,
    options: ["دين لنا", "دين علينا"],
  },
  "the chip's answer completes the first command": {
    mode: "general",
    text: "دين علينا",
    previous: { command: "سجّل لإبراهيم 250 ألف", question: direction },
    actions: [movement({ customer: "إبراهيم", amount: 250000, direction: "we_owe" })],
  },
  "no customer: asked for one, with the first names of the list": {
    mode: "general",
    text: "سجل 5000 دين لنا",
    question: "لأي عميل أسجّل المبلغ؟",
    options: ["أحمد علي", "محمد", "إبراهيم"],
  },
  "a second question after the first answer, then the last answer": {
    mode: "general",
    text: "دين لنا",
    previous: { command: "سجل 5000 دين • لمحمد", question: direction },
    actions: [movement({ customer: "محمد", amount: 5000, direction: "owed_to_us" })],
  },
  "no amount: asked for it; the answer gives it": {
    mode: "general",
    text: "300 ألف",
    previous: { command: "سجل على محمد دين", question: "كم المبلغ؟" },
    actions: [movement({ customer: "محمد", amount: 300000, direction: "owed_to_us" })],
  },
  "a currency the program does not have is asked about, never recorded in another": {
    mode: "general",
    text: "سجل 300 يورو دين لنا على محمد",
    question: "العملة EUR غير موجودة في التطبيق. بأي عملة أسجّل المبلغ؟",
    options: ["SDG", "USD"],
  },
  "a no ends the question": {
    mode: "general",
    text: "لا",
    previous: { command: "سجّل لإبراهيم 250 ألف", question: direction },
    reply: "حسناً، لن أسجّل شيئاً.",
  },
  "a new full command instead of an answer stands on its own": {
    mode: "general",
    text: "كم صافي حساباتنا؟",
    previous: { command: "سجّل لإبراهيم 250 ألف", question: direction },
    actions: [{ type: "customer_balance" }],
  },
  "a question another provider asked: the answer is read with its command": {
    mode: "general",
    text: "علينا",
    previous: { command: "سجل لمحمد 700", question: "هل هذا دين؟" },
    actions: [movement({ customer: "محمد", amount: 700, direction: "we_owe" })],
  },

  // Notebook rows
  "one item: quantity, unit word, name, price per unit": {
    mode: "notebook",
    text: "أضف 3 كراتين زيت سعر الكرتونة 85 ألف",
    actions: [{ type: "add_items", items: [{ name: "زيت", quantity: 3, unit_price: 85000 }] }],
  },
  "a notebook named from the home screen, «بـ … للجوال»": {
    mode: "general",
    text: "أضف 5 جوالات سكر بـ 60 ألف للجوال لدفتر يعقوب",
    actions: [{ type: "add_items", notebook: "يعقوب", items: [{ name: "سكر", quantity: 5, unit_price: 60000 }] }],
  },
  "a list of items, a unit's dual, a page": {
    mode: "notebook",
    text: "أضف كرتونتين شاي بـ 7500 و 2 شوال دقيق بـ 52 ألف في الصفحة 1",
    actions: [{
      type: "add_items",
      page: 1,
      items: [{ name: "شاي", quantity: 2, unit_price: 7500 }, { name: "دقيق", quantity: 2, unit_price: 52000 }],
    }],
  },
  "a price in thousands, then «و» and the next item's quantity": {
    mode: "notebook",
    text: "أضف 3 كراتين زيت بـ 85 ألف و 2 شوال سكر بـ 60 ألف",
    actions: [{
      type: "add_items",
      items: [{ name: "زيت", quantity: 3, unit_price: 85000 }, { name: "سكر", quantity: 2, unit_price: 60000 }],
    }],
  },
  "the name before the count, a price after it, a currency left out of the name": {
    mode: "notebook",
    text: "زيت 3 كراتين 85 ألف جنيه",
    actions: [{ type: "add_items", items: [{ name: "زيت", quantity: 3, unit_price: 85000 }] }],
  },
  "items whose «و» is joined to the next name": {
    mode: "notebook",
    text: "اضف شاي 500 وسكر 2000",
    actions: [{
      type: "add_items",
      items: [{ name: "شاي", quantity: 1, unit_price: 500 }, { name: "سكر", quantity: 1, unit_price: 2000 }],
    }],
  },
  "a price for them all is divided by the quantity": {
    mode: "notebook",
    text: "أضف 4 علب صلصة بـ 10000 للكل",
    actions: [{ type: "add_items", items: [{ name: "صلصة", quantity: 4, unit_price: 2500 }] }],
  },
  "an item without quantity or price": {
    mode: "notebook",
    text: "أضف لبن بودرة",
    actions: [{ type: "add_items", items: [{ name: "لبن بودرة", quantity: 1 }] }],
  },
  "a notebook of the list by its preposition alone": {
    mode: "general",
    text: "أضف 3 كراتين زيت بـ 85 ألف ليعقوب",
    actions: [{ type: "add_items", notebook: "يعقوب", items: [{ name: "زيت", quantity: 3, unit_price: 85000 }] }],
  },
  "items from the home screen without a notebook: asked which": {
    mode: "general",
    text: "أضف 3 كراتين زيت بـ 85 ألف",
    question: "في أي دفتر أضيف الأصناف؟",
    options: ["يعقوب", "دفتر المحل"],
  },
  "the notebook's chip answers it": {
    mode: "general",
    text: "دفتر المحل",
    previous: { command: "أضف 3 كراتين زيت بـ 85 ألف", question: "في أي دفتر أضيف الأصناف؟" },
    actions: [{ type: "add_items", notebook: "دفتر المحل", items: [{ name: "زيت", quantity: 3, unit_price: 85000 }] }],
  },
  "a price change of a row found by its item": {
    mode: "notebook",
    text: "عدّل سعر السكر إلى 125 ألف",
    actions: [{ type: "update_item", page: 2, row: 1, unit_price: 125000 }],
  },
  "a quantity change": {
    mode: "notebook",
    text: "غير عدد السكر الى ٥",
    actions: [{ type: "update_item", page: 2, row: 1, quantity: 5 }],
  },
  "a new name for a row by its number": {
    mode: "notebook",
    text: "غير اسم السطر 3 إلى زيت فول",
    actions: [{ type: "update_item", page: 2, row: 3, name: "زيت فول" }],
  },
  "an exact item name wins over one that contains it": {
    mode: "notebook",
    text: "عدل سعر زيت إلى 90 ألف",
    actions: [{ type: "update_item", page: 2, row: 3, unit_price: 90000 }],
  },
  "an item that two rows hold: asked which row": {
    mode: "notebook",
    text: "احذف الشاي",
    context: {
      rows: [{ row: 2, name: "شاي", quantity: 1, unitPrice: 1 }, { row: 5, name: "شاي", quantity: 2, unitPrice: 1 }],
    },
    question: "أي سطر تقصد؟",
    options: ["السطر 2: شاي", "السطر 5: شاي"],
  },
  "the row's chip answers it": {
    mode: "notebook",
    text: "السطر 5: شاي",
    previous: { command: "احذف الشاي", question: "أي سطر تقصد؟" },
    context: {
      rows: [{ row: 2, name: "شاي", quantity: 1, unitPrice: 1 }, { row: 5, name: "شاي", quantity: 2, unitPrice: 1 }],
    },
    actions: [{ type: "delete_item", page: 2, row: 5 }],
  },
  "an item found only in part, in two rows": {
    mode: "notebook",
    text: "احذف سمسم",
    actions: [{ type: "delete_item", page: 2, row: 4 }],
  },
  "a row by its ordinal": {
    mode: "notebook",
    text: "احذف السطر الثالث",
    actions: [{ type: "delete_item", page: 2, row: 3 }],
  },
  "the last row that holds an item": {
    mode: "notebook",
    text: "امسح آخر سطر",
    actions: [{ type: "delete_item", page: 2, row: 4 }],
  },
  "a row beyond the page": { mode: "notebook", text: "احذف السطر 30", reply: "رقم السطر من 1 إلى 22." },
  "an item that is not on the page": {
    mode: "notebook",
    text: "احذف الأرز",
    reply: "لم أجد «الأرز» في هذه الصفحة.",
  },
  "sample rows fill the free rows of the page": {
    mode: "notebook",
    text: "املأ الصفحة ببيانات تجريبية",
    context: {
      rows: Array.from({ length: 20 }, (_, i) => ({ row: i + 1, name: `صنف ${i}`, quantity: 1, unitPrice: 1 })),
    },
    actions: [{
      type: "add_items",
      page: 2,
      items: [{ name: "سكر", quantity: 5, unit_price: 60000 }, { name: "زيت", quantity: 3, unit_price: 85000 }],
    }],
  },

  // Totals and balances
  "the net of all accounts": {
    mode: "general",
    text: "كم صافي حساباتنا؟",
    actions: [{ type: "customer_balance" }],
  },
  "a customer's balance, by «على»": {
    mode: "general",
    text: "كم على محمد؟",
    actions: [{ type: "customer_balance", customer: "محمد" }],
  },
  "a customer's balance, by «رصيد»": {
    mode: "general",
    text: "رصيد أحمد علي",
    actions: [{ type: "customer_balance", customer: "أحمد علي" }],
  },
  "«الكلي» names no customer": { mode: "general", text: "كم الرصيد الكلي", actions: [{ type: "customer_balance" }] },
  "a notebook whose title begins with «دفتر»": {
    mode: "general",
    text: "مجموع دفتر المحل",
    actions: [{ type: "notebook_total", scope: "notebook", notebook: "دفتر المحل" }],
  },
  "a customer's balance, by «مع»": {
    mode: "general",
    text: "كم الرصيد مع محمد",
    actions: [{ type: "customer_balance", customer: "محمد" }],
  },
  "the balance of the customer on screen": {
    mode: "customer",
    text: "كم رصيده الآن؟",
    actions: [{ type: "customer_balance" }],
  },
  "the total of the page on screen": {
    mode: "notebook",
    text: "كم مجموع هذه الصفحة؟",
    actions: [{ type: "notebook_total", scope: "page" }],
  },
  "the total of another page": {
    mode: "notebook",
    text: "مجموع الصفحة ١",
    actions: [{ type: "notebook_total", scope: "page", page: 1 }],
  },
  "a notebook's total from the home screen": {
    mode: "general",
    text: "كم مجموع دفتر يعقوب؟",
    actions: [{ type: "notebook_total", scope: "notebook", notebook: "يعقوب" }],
  },

  // The program itself and new records
  "a page to open": { mode: "general", text: "افتح الإعدادات", actions: [{ type: "open_page", page: "settings" }] },
  "a page with its preposition joined to the article": {
    mode: "general",
    text: "وديني للإعدادات",
    actions: [{ type: "open_page", page: "settings" }],
  },
  "a page's name alone": { mode: "general", text: "تواصل معنا", actions: [{ type: "open_page", page: "contact" }] },
  "a page by a longer name": {
    mode: "general",
    text: "اذهب إلى سياسة الخصوصية",
    actions: [{ type: "open_page", page: "privacy" }],
  },
  "the customers' accounts": {
    mode: "notebook",
    text: "افتح حسابات العملاء",
    actions: [{ type: "open_page", page: "accounts" }],
  },
  "a colour": { mode: "general", text: "غيّر اللون إلى الأخضر", actions: [{ type: "change_theme", color: "green" }] },
  "a colour with its preposition and article": {
    mode: "general",
    text: "غير الثيم للبنفسجي",
    actions: [{ type: "change_theme", color: "purple" }],
  },
  "dark mode on": { mode: "general", text: "فعّل الوضع الداكن", actions: [{ type: "change_theme", dark_mode: true }] },
  "dark mode off": {
    mode: "general",
    text: "أوقف الوضع الداكن",
    actions: [{ type: "change_theme", dark_mode: false }],
  },
  "a colour and the light mode": {
    mode: "general",
    text: "اجعل المظهر بنفسجي والوضع الفاتح",
    actions: [{ type: "change_theme", color: "purple", dark_mode: false }],
  },
  "a customer's statement": {
    mode: "general",
    text: "اطبع كشف حساب محمد",
    actions: [{ type: "print_statement", customer: "محمد" }],
  },
  "a new customer with a phone": {
    mode: "general",
    text: "أضف عميل اسمه خالد رقمه 0912345678",
    actions: [{ type: "create_customer", name: "خالد", phone: "0912345678" }],
  },
  "a new customer of two words with an international phone": {
    mode: "general",
    text: "أضف زبون جديد اسمه علي حسن هاتفه +249912345678",
    actions: [{ type: "create_customer", name: "علي حسن", phone: "+249912345678" }],
  },
  "a new notebook whose title holds «و»": {
    mode: "general",
    text: "أنشئ دفتر محمد و أولاده و رقمه 0912345678",
    actions: [{ type: "create_notebook", title: "محمد و أولاده", phone: "0912345678" }],
  },
  "a new notebook": {
    mode: "general",
    text: "أنشئ دفتر باسم المخزن",
    actions: [{ type: "create_notebook", title: "المخزن" }],
  },

  "a question word alone": {
    mode: "general",
    text: "كم؟",
    reply: "لم أفهم الأمر. جرّب مثلاً: «سجّل لإبراهيم 250 ألف دين علينا» أو «كم صافي حساباتنا؟».",
  },
  "not understood": {
    mode: "general",
    text: "مرحبا",
    reply: "لم أفهم الأمر. جرّب مثلاً: «سجّل لإبراهيم 250 ألف دين علينا» أو «كم صافي حساباتنا؟».",
  },
};

for (const [name, c] of Object.entries(cases)) {
  Deno.test(`rules: ${name}`, () => {
    const answer = checkReply(answerRules({
      mode: c.mode,
      text: c.text,
      context: { ...context, ...c.context },
      previous: c.previous ?? null,
    }));
    assert.deepEqual(answer.actions, c.actions ?? []);
    assert.equal(answer.question, c.question);
    if (c.question) assert.deepEqual(answer.options, c.options ?? []);
    if (c.reply !== undefined) assert.equal(answer.reply, c.reply);
  });
}

// Amounts on their own: the value, and how many words it took.
const amounts: [string, number, number][] = [
  ["250 ألف", 250000, 2],
  ["١٥٠٠٠ جنيه", 15000, 1],
  ["15,000", 15000, 1],
  ["1.5 مليون", 1500000, 2],
  ["٢٫٥ ألف", 2500, 2],
  ["ألفين", 2000, 1],
  ["ألف", 1000, 1],
  ["مليون ونص", 1500000, 3],
  ["مليون و نصف", 1500000, 3],
  ["خمسة وعشرين ألف", 25000, 4],
  ["2 مليون و500 ألف", 2500000, 5],
  ["ألف و500 دين", 1500, 3],
  ["ألف و500 للكرتونة", 1500, 3],
  ["85 ألف و 2 شوال سكر", 85000, 2],
  ["50 ألف و 20 ألف", 50000, 2],
  ["ربع مليون", 250000, 2],
  ["نص مليون", 500000, 2],
  ["نصف ألف", 500, 2],
  ["3 ونص ألف", 3500, 4],
  ["ثلاثة ونص مليون", 3500000, 4],
  ["2 ونص كيلو", 2, 1],
];
for (const [text, value, words] of amounts) {
  Deno.test(`amount: ${text}`, () => {
    const s = new Sentence({ mode: "general", text, context, previous: null });
    assert.deepEqual(readAmount(s.tokens, 0, s.endsAmount), { value, end: words });
  });
}
