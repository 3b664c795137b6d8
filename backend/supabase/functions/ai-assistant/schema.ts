// The action vocabulary the program runs, in one table: from it come the strict JSON schema an
// outside model answers with and the check every reply passes before it leaves the function.
// Unknown types and fields are dropped, numbers must be finite and within bounds, texts are cut
// to their bound, and an action without what it needs is dropped whole.
import { cut } from "./request.ts";

export type Action = Record<string, unknown> & { type: string };

export interface Reply {
  reply: string;
  actions: Action[];
  question?: string;
  options?: string[];
  transcript?: string;
}

type Field =
  | { kind: "text"; max: number }
  | { kind: "integer"; min: number; max: number }
  | { kind: "number"; bound: number }
  | { kind: "choice"; values: readonly string[] }
  | { kind: "boolean" }
  | { kind: "items" };

const name: Field = { kind: "text", max: 120 };
const phone: Field = { kind: "text", max: 30 };
const page: Field = { kind: "integer", min: 1, max: 1_000_000 };
const row: Field = { kind: "integer", min: 1, max: 22 };
// Major units. A row total (quantity × price × 100 minor units) and a page of 22 of them stay
// within a signed 64-bit integer.
const quantity: Field = { kind: "number", bound: 1_000_000 };
const unitPrice: Field = { kind: "number", bound: 1_000_000_000 };
const amount: Field = { kind: "number", bound: 1_000_000_000_000 };

export const pageNames = [
  "notebooks",
  "accounts",
  "reports",
  "settings",
  "terms",
  "privacy",
  "about",
  "store",
  "profile",
  "notifications",
  "cloud",
  "contact",
  "developer",
] as const;

interface ActionShape {
  fields: Record<string, Field>;
  /** Every one of these must survive the check… */
  required?: string[];
  /** …or, when given, at least one of these. */
  anyOf?: string[];
}

export const vocabulary: Record<string, ActionShape> = {
  add_items: { fields: { notebook: name, page, items: { kind: "items" } }, required: ["items"] },
  update_item: {
    fields: { notebook: name, page, row, name, quantity, unit_price: unitPrice },
    required: ["row"],
    anyOf: ["name", "quantity", "unit_price"],
  },
  delete_item: { fields: { notebook: name, page, row }, required: ["row"] },
  add_movement: {
    fields: {
      customer: name,
      amount,
      currency: { kind: "text", max: 12 },
      direction: { kind: "choice", values: ["we_owe", "owed_to_us"] },
      description: { kind: "text", max: 200 },
    },
    required: ["amount"],
  },
  create_notebook: { fields: { title: name, phone }, required: ["title"] },
  create_customer: { fields: { name, phone }, required: ["name"] },
  notebook_total: { fields: { notebook: name, scope: { kind: "choice", values: ["page", "notebook"] }, page } },
  customer_balance: { fields: { customer: name } },
  print_statement: { fields: { customer: name } },
  open_page: { fields: { page: { kind: "choice", values: pageNames } }, required: ["page"] },
  change_theme: {
    fields: { color: { kind: "choice", values: ["green", "purple", "red"] }, dark_mode: { kind: "boolean" } },
    anyOf: ["color", "dark_mode"],
  },
};

const itemFields: Record<string, Field> = { name, quantity, unit_price: unitPrice };

export const replyBounds = {
  reply: 1000,
  question: 300,
  options: 6,
  option: 80,
  actions: 20,
  items: 100,
  transcript: 1000,
};

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function checkField(field: Field, value: unknown): unknown {
  switch (field.kind) {
    case "text": {
      if (typeof value !== "string") return undefined;
      const text = cut(value.replace(/\s+/g, " ").trim(), field.max);
      return text || undefined;
    }
    case "integer":
      return typeof value === "number" && Number.isInteger(value) && value >= field.min && value <= field.max
        ? value
        : undefined;
    case "number":
      return typeof value === "number" && Number.isFinite(value) && Math.abs(value) <= field.bound ? value : undefined;
    case "choice":
      return typeof value === "string" && field.values.includes(value) ? value : undefined;
    case "boolean":
      return typeof value === "boolean" ? value : undefined;
    case "items": {
      if (!Array.isArray(value)) return undefined;
      const items = value.flatMap((item) => {
        const checked = isObject(item) ? checkFields(itemFields, item) : {};
        return checked.name === undefined ? [] : [checked];
      }).slice(0, replyBounds.items);
      return items.length ? items : undefined;
    }
  }
}

function checkFields(fields: Record<string, Field>, raw: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(fields)) {
    const value = checkField(field, raw[key]);
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/** The action as the program may receive it, or null when it is not one. */
export function checkAction(raw: unknown): Action | null {
  if (!isObject(raw) || typeof raw.type !== "string" || !Object.hasOwn(vocabulary, raw.type)) return null;
  const shape = vocabulary[raw.type];
  const action = { type: raw.type, ...checkFields(shape.fields, raw) };
  if (shape.required?.some((key) => !(key in action))) return null;
  if (shape.anyOf && !shape.anyOf.some((key) => key in action)) return null;
  return action;
}

/** A provider's answer checked whole: the reply text, the actions, and an optional question. */
export function checkReply(raw: Record<string, unknown>): Reply {
  const text = (value: unknown, max: number) => typeof value === "string" ? cut(value.trim(), max) : "";
  const actions = (Array.isArray(raw.actions) ? raw.actions : [])
    .map(checkAction)
    .filter((action): action is Action => action !== null)
    .slice(0, replyBounds.actions);
  const reply: Reply = { reply: text(raw.reply, replyBounds.reply), actions };
  const question = text(raw.question, replyBounds.question);
  if (question) {
    reply.question = question;
    reply.options = (Array.isArray(raw.options) ? raw.options : [])
      .map((option) => text(option, replyBounds.option))
      .filter((option) => option)
      .slice(0, replyBounds.options);
  }
  const transcript = text(raw.transcript, replyBounds.transcript);
  if (transcript) reply.transcript = transcript;
  return reply;
}

function fieldSchema(field: Field): Record<string, unknown> {
  switch (field.kind) {
    case "text":
      return { type: "string" };
    case "integer":
      return { type: "integer" };
    case "number":
      return { type: "number" };
    case "choice":
      return { type: "string", enum: [...field.values] };
    case "boolean":
      return { type: "boolean" };
    case "items":
      return { type: "array", items: objectSchema(itemFields, ["name"]) };
  }
}

// Strict mode wants every property listed as required and no others; a field the action may
// leave out is nullable instead.
function objectSchema(
  fields: Record<string, Field>,
  required: string[],
  head: Record<string, unknown> = {},
): Record<string, unknown> {
  const properties: Record<string, unknown> = { ...head };
  for (const [key, field] of Object.entries(fields)) {
    const schema = fieldSchema(field);
    properties[key] = required.includes(key) ? schema : nullable(schema);
  }
  return { type: "object", properties, required: Object.keys(properties), additionalProperties: false };
}

function nullable(schema: Record<string, unknown>): Record<string, unknown> {
  if (schema.enum) return { ...schema, type: [schema.type, "null"], enum: [...(schema.enum as unknown[]), null] };
  return { ...schema, type: [schema.type, "null"] };
}

/** The JSON schema of the reply, for an outside model's structured output. */
export function replySchema(): Record<string, unknown> {
  const actions = Object.entries(vocabulary).map(([type, shape]) =>
    objectSchema(shape.fields, shape.required ?? [], { type: { type: "string", enum: [type] } })
  );
  return {
    type: "object",
    properties: {
      reply: { type: "string" },
      question: { type: ["string", "null"] },
      options: { type: "array", items: { type: "string" } },
      actions: { type: "array", items: { anyOf: actions } },
    },
    required: ["reply", "question", "options", "actions"],
    additionalProperties: false,
  };
}
