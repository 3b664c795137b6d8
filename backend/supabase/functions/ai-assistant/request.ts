// The program's request, checked field by field: what the mode is, the command, the context of
// the screen it was sent from, the open question and a recording. A field of the wrong kind is
// refused by its path; texts are cut to their bound.
import { AssistantError, badField } from "./errors.ts";
import { type AudioMime, checkAudioLength, checkTextLength, maxAudioBytes } from "./limits.ts";

export type Mode = "general" | "notebook" | "customer";

export interface PageRow {
  row: number;
  name: string;
  quantity: number;
  unitPrice: number;
}

export interface Context {
  notebooks: string[];
  customers: string[];
  currencies: string[];
  defaultCurrency: string | null;
  notebook: string | null;
  currentPage: number | null;
  pages: number[];
  rows: PageRow[];
  customer: string | null;
}

export interface Previous {
  command: string;
  question: string;
}

export interface AssistantRequest {
  mode: Mode;
  text: string;
  context: Context;
  previous: Previous | null;
  audio: { bytes: Uint8Array; mime: AudioMime } | null;
}

export const bounds = {
  name: 120,
  previous: 2000,
  notebooks: 150,
  customers: 300,
  currencies: 100,
  currencyCode: 12,
  pages: 10000,
  rows: 22,
};

const modes: readonly Mode[] = ["general", "notebook", "customer"];
const audioMimes: readonly AudioMime[] = ["audio/flac", "audio/wav"];

/** Cuts a text to at most `limit` characters without splitting a surrogate pair. */
export function cut(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = /[\uD800-\uDBFF]/.test(text[limit - 1]) ? limit - 1 : limit;
  return text.slice(0, end);
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function parseRequest(body: unknown): AssistantRequest {
  if (!isObject(body)) throw badField("body", "not a JSON object");
  const mode = body.mode;
  if (typeof mode !== "string" || !modes.includes(mode as Mode)) {
    throw badField("mode", `not one of ${modes.join(", ")}`);
  }
  if (typeof body.text !== "string") throw badField("text", "not a text");
  const text = body.text.trim();
  checkTextLength(text);
  const context = parseContext(body.context);
  const previous = body.previous === undefined || body.previous === null ? null : parsePrevious(body.previous);
  const audio = parseAudio(body.audio_base64, body.audio_mime);
  if (!text && !audio) throw badField("text", "empty, and no recording was sent");
  return { mode: mode as Mode, text, context, previous, audio };
}

function parsePrevious(value: unknown): Previous {
  if (!isObject(value)) throw badField("previous", "not an object");
  const field = (key: string) => {
    const text = value[key];
    if (typeof text !== "string") throw badField(`previous.${key}`, "not a text");
    return cut(text.trim(), bounds.previous);
  };
  return { command: field("command"), question: field("question") };
}

function parseAudio(data: unknown, mime: unknown): AssistantRequest["audio"] {
  if (data === undefined || data === null) return null;
  if (typeof data !== "string") throw badField("audio_base64", "not a text");
  if (typeof mime !== "string" || !audioMimes.includes(mime as AudioMime)) {
    throw badField("audio_mime", `not one of ${audioMimes.join(", ")}`);
  }
  // Checked before decoding, so an oversized body is not decoded first.
  if (data.length > Math.ceil(maxAudioBytes / 3) * 4 + 4) {
    throw new AssistantError("audio_too_long", `audio_base64: more than ${maxAudioBytes} bytes`, "audio_base64");
  }
  let bytes: Uint8Array;
  try {
    bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  } catch {
    throw badField("audio_base64", "not standard Base64");
  }
  checkAudioLength(bytes, mime as AudioMime);
  return { bytes, mime: mime as AudioMime };
}

function parseContext(value: unknown): Context {
  if (!isObject(value)) throw badField("context", "not an object");
  const texts = (key: string, limit: number, each: number) => {
    const list = value[key];
    if (list === undefined || list === null) return [];
    if (!Array.isArray(list)) throw badField(`context.${key}`, "not a list");
    if (list.length > limit) throw badField(`context.${key}`, `more than ${limit} entries`);
    return list.map((item, i) => {
      if (typeof item !== "string") throw badField(`context.${key}[${i}]`, "not a text");
      return cut(item.trim(), each);
    });
  };
  const text = (key: string, limit: number) => {
    const item = value[key];
    if (item === undefined || item === null) return null;
    if (typeof item !== "string") throw badField(`context.${key}`, "not a text");
    return cut(item.trim(), limit) || null;
  };
  const pages = value.pages === undefined || value.pages === null ? [] : value.pages;
  if (!Array.isArray(pages)) throw badField("context.pages", "not a list");
  if (pages.length > bounds.pages) throw badField("context.pages", `more than ${bounds.pages} entries`);
  return {
    notebooks: texts("notebooks", bounds.notebooks, bounds.name),
    customers: texts("customers", bounds.customers, bounds.name),
    currencies: texts("currencies", bounds.currencies, bounds.currencyCode),
    defaultCurrency: text("default_currency", bounds.currencyCode),
    notebook: text("notebook", bounds.name),
    currentPage: value.current_page === undefined || value.current_page === null
      ? null
      : pageNumber(value.current_page, "context.current_page"),
    pages: pages.map((page, i) => pageNumber(page, `context.pages[${i}]`)),
    rows: parseRows(value.rows_on_current_page),
    customer: text("customer", bounds.name),
  };
}

function pageNumber(value: unknown, field: string): number {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 1 || value > 1_000_000) {
    throw badField(field, "not a page number");
  }
  return value;
}

function parseRows(value: unknown): PageRow[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw badField("context.rows_on_current_page", "not a list");
  if (value.length > bounds.rows) throw badField("context.rows_on_current_page", `more than ${bounds.rows} rows`);
  return value.map((row, i) => {
    const at = `context.rows_on_current_page[${i}]`;
    if (!isObject(row)) throw badField(at, "not an object");
    const number = (key: string) => {
      const n = row[key] ?? 0;
      if (typeof n !== "number" || !Number.isFinite(n)) throw badField(`${at}.${key}`, "not a finite number");
      return n;
    };
    const index = number("row");
    if (!Number.isInteger(index) || index < 1 || index > bounds.rows) throw badField(`${at}.row`, "not a row 1..22");
    const name = row.name ?? "";
    if (typeof name !== "string") throw badField(`${at}.name`, "not a text");
    return {
      row: index,
      name: cut(name.trim(), bounds.name),
      quantity: number("quantity"),
      unitPrice: number("unit_price"),
    };
  });
}
