// Turns a REST query string into SQL pieces over one relation: the select list, the filters, the
// order and the paging. Column names are checked against the relation and quoted; every value is
// a bound parameter; operators, casts and keywords come from fixed tables here.
import { quoteIdent, type Relation } from "./catalogue.ts";

export class RestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: string | null = null,
    readonly hint: string | null = null,
  ) {
    super(message);
  }
}

/** Parameters bound in order, as $1, $2, … */
export class Parameters {
  readonly values: unknown[] = [];
  add(value: unknown) {
    this.values.push(value);
    return `$${this.values.length}`;
  }
}

const comparisons: Record<string, string> = {
  eq: "=",
  neq: "<>",
  gt: ">",
  gte: ">=",
  lt: "<",
  lte: "<=",
  like: "like",
  ilike: "ilike",
};
const isValues: Record<string, string> = { null: "null", true: "true", false: "false", unknown: "unknown" };
const casts = new Set([
  "text",
  "integer",
  "int",
  "bigint",
  "numeric",
  "boolean",
  "bool",
  "json",
  "jsonb",
  "uuid",
  "date",
  "timestamptz",
  "timestamp",
]);
// Query parameters that are not filters (the gateway also takes the key from the query).
const reserved = new Set(["select", "order", "limit", "offset", "on_conflict", "columns", "apikey"]);

export function column(relation: Relation, name: string): string {
  if (!relation.columns.has(name)) {
    throw new RestError(400, "42703", `column ${relation.name}.${name} does not exist`);
  }
  return quoteIdent(name);
}

/** The select list: `*`, `col`, `alias:col`, `col::type`, comma-separated; embedding is refused. */
export function selectList(relation: Relation, select: string | null): string {
  const text = (select ?? "*").replace(/\s+/g, "");
  if (text === "" || text === "*") return [...relation.columns.keys()].map(quoteIdent).join(", ");
  return text.split(",").map((item) => {
    if (item === "*") return [...relation.columns.keys()].map(quoteIdent).join(", ");
    if (item.includes("(")) {
      throw new RestError(400, "PGRST100", "The stand-in does not support embedded resources", `select=${select}`);
    }
    const match = /^(?:([A-Za-z_][A-Za-z0-9_]*):)?([A-Za-z_][A-Za-z0-9_]*)(?:::([a-z]+))?$/.exec(item);
    if (!match) throw new RestError(400, "PGRST100", `failed to parse select parameter (${select})`);
    const [, alias, name, cast] = match;
    if (cast && !casts.has(cast)) throw new RestError(400, "PGRST100", `The stand-in does not cast to ${cast}`);
    const expression = column(relation, name) + (cast ? `::${cast}` : "");
    return alias || cast ? `${expression} as ${quoteIdent(alias ?? name)}` : expression;
  }).join(", ");
}

/** `col=op.value` filters, AND-ed; "" when there are none. */
export function filters(relation: Relation, query: URLSearchParams, parameters: Parameters): string {
  const conditions: string[] = [];
  for (const [name, value] of query) {
    if (reserved.has(name)) continue;
    if (name === "or" || name === "and" || name === "not.or" || name === "not.and") {
      throw new RestError(400, "PGRST100", "The stand-in does not support or/and filters", `${name}=${value}`);
    }
    conditions.push(condition(relation, name, value, parameters));
  }
  return conditions.length ? `where ${conditions.join(" and ")}` : "";
}

function condition(relation: Relation, name: string, text: string, parameters: Parameters): string {
  const target = column(relation, name);
  const negated = text.startsWith("not.");
  const rest = negated ? text.slice(4) : text;
  const dot = rest.indexOf(".");
  const operator = dot < 0 ? rest : rest.slice(0, dot);
  const value = dot < 0 ? "" : rest.slice(dot + 1);
  let sql: string;
  if (Object.hasOwn(comparisons, operator)) {
    const bound = operator.endsWith("like") ? value.replace(/\*/g, "%") : value;
    sql = `${operator.endsWith("like") ? `${target}::text` : target} ${comparisons[operator]} ${parameters.add(bound)}`;
  } else if (operator === "is") {
    if (!Object.hasOwn(isValues, value.toLowerCase())) {
      throw new RestError(400, "PGRST100", `failed to parse filter (${text})`, `unexpected "${value}"`);
    }
    sql = `${target} is ${isValues[value.toLowerCase()]}`;
  } else if (operator === "in") {
    sql = `${target} = any(${parameters.add(inList(value, text))})`;
  } else {
    throw new RestError(
      400,
      "PGRST100",
      `The stand-in does not support the filter operator ${operator}`,
      `${name}=${text}`,
    );
  }
  return negated ? `not (${sql})` : sql;
}

/** `(a,b,"c,d")` → ["a", "b", "c,d"]. */
function inList(value: string, text: string): string[] {
  if (!value.startsWith("(") || !value.endsWith(")")) {
    throw new RestError(400, "PGRST100", `failed to parse filter (${text})`);
  }
  const items: string[] = [];
  const body = value.slice(1, -1);
  let current = "", quoted = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (c === '"') quoted = !quoted;
    else if (c === "\\" && quoted && i + 1 < body.length) current += body[++i];
    else if (c === "," && !quoted) {
      items.push(current);
      current = "";
    } else current += c;
  }
  if (body !== "") items.push(current);
  return items;
}

/** `order=a.desc.nullslast,b` → `order by …`; "" without. */
export function orderBy(relation: Relation, order: string | null): string {
  if (!order) return "";
  return "order by " + order.split(",").map((term) => {
    const [name, ...modifiers] = term.split(".");
    const words = [column(relation, name)];
    for (const modifier of modifiers) {
      const words_: Record<string, string> = {
        asc: "asc",
        desc: "desc",
        nullsfirst: "nulls first",
        nullslast: "nulls last",
      };
      // Own keys only: "toString" or "constructor" must not read through to Object's prototype.
      const word = Object.hasOwn(words_, modifier) ? words_[modifier] : undefined;
      if (!word) throw new RestError(400, "PGRST100", `failed to parse order (${order})`);
      words.push(word);
    }
    return words.join(" ");
  }).join(", ");
}

/** `limit`/`offset` query parameters → `limit $n offset $m`. */
export function paging(query: URLSearchParams, parameters: Parameters): string {
  const parts: string[] = [];
  for (const name of ["limit", "offset"]) {
    const value = query.get(name);
    if (value === null) continue;
    if (!/^\d+$/.test(value)) throw new RestError(400, "PGRST100", `failed to parse ${name} (${value})`);
    parts.push(`${name} ${parameters.add(Number(value))}`);
  }
  return parts.join(" ");
}

/** The Prefer header's preferences, e.g. {return: "representation", resolution: "merge-duplicates"}. */
export function preferences(request: Request): Record<string, string> {
  const result: Record<string, string> = {};
  for (const part of (request.headers.get("prefer") ?? "").split(",")) {
    const [name, value] = part.trim().split("=");
    if (name && value) result[name] = value;
  }
  return result;
}
