// /rest/v1: reads, inserts, upserts, updates and deletes on the tables of schema public, and
// rpc/ calls, each in one transaction as the caller (row-level security decides), with the
// platform's status codes and error bodies.
import { Catalogue, quoteIdent, type Relation } from "./catalogue.ts";
import type { Client } from "./database.ts";
import { json } from "./http.ts";
import type { Caller, Platform } from "./platform.ts";
import { column, filters, orderBy, paging, Parameters, preferences, RestError, selectList } from "./rest_query.ts";

const objectMediaType = "application/vnd.pgrst.object+json";

export function restService(catalogue: Promise<Catalogue>) {
  return async (request: Request, path: string, platform: Platform, caller: Caller): Promise<Response> => {
    const url = new URL(request.url);
    try {
      const profile = request.headers.get(
        request.method === "GET" || request.method === "HEAD" ? "accept-profile" : "content-profile",
      );
      if (profile && profile !== "public") {
        throw new RestError(406, "PGRST106", "The schema must be one of the following: public");
      }
      const name = decodeURIComponent(path.slice("/rest/v1/".length));
      const work = name.startsWith("rpc/")
        ? await rpcWork(await catalogue, name.slice(4), request, url)
        : await tableWork(relationNamed(await catalogue, name), request, url);
      return await platform.db.asCaller(caller.claims, work, { method: request.method, path });
    } catch (error) {
      return errorResponse(error, caller);
    }
  };
}

type Work = (client: Client) => Promise<Response>;

function relationNamed(catalogue: Catalogue, name: string): Relation {
  const relation = catalogue.relations.get(name);
  if (!relation) {
    throw new RestError(404, "PGRST205", `Could not find the table 'public.${name}' in the schema cache`);
  }
  return relation;
}

async function tableWork(relation: Relation, request: Request, url: URL): Promise<Work> {
  const query = url.searchParams;
  const prefer = preferences(request);
  const parameters = new Parameters();
  const table = `public.${quoteIdent(relation.name)}`;
  const wantsObject = (request.headers.get("accept") ?? "").includes(objectMediaType);
  const projection = selectList(relation, query.get("select"));

  if (request.method === "GET" || request.method === "HEAD") {
    const where = filters(relation, query, parameters);
    const whereParameters = parameters.values.length;
    const sql = `select coalesce(json_agg(r), '[]')::text as body, count(*) as rows from (
      select ${projection} from ${table} ${where} ${orderBy(relation, query.get("order"))}
      ${paging(query, parameters)}) r`;
    const countSql = prefer.count === "exact" ? `select count(*) as total from ${table} ${where}` : null;
    return async (client) => {
      const { rows } = await client.query(sql, parameters.values);
      const total = countSql
        ? (await client.query(countSql, parameters.values.slice(0, whereParameters))).rows[0].total
        : null;
      return rowsResponse(rows[0].body, Number(rows[0].rows), wantsObject, 200, total, request.method === "HEAD");
    };
  }

  if (request.method === "POST" || request.method === "PATCH") {
    const body = await jsonBody(request);
    const records = Array.isArray(body) ? body : [body];
    if (records.some((r) => r === null || typeof r !== "object" || Array.isArray(r))) {
      throw new RestError(400, "PGRST102", "All object keys must match");
    }
    const names = query.get("columns")?.split(",").map((c) => c.replace(/"/g, "").trim()) ??
      [...new Set(records.flatMap((r) => Object.keys(r)))];
    const columns = names.map((name) => column(relation, name));
    const source = `json_populate_recordset(null::${table}, ${parameters.add(JSON.stringify(records))})`;
    let write: string;
    if (request.method === "PATCH") {
      if (records.length !== 1) throw new RestError(400, "PGRST102", "PATCH takes one object");
      // The new values in a subquery, so that the filters' columns name the table's.
      write = `update ${table} t set (${columns.join(", ")}) = (select ${columns.join(", ")} from ${source})
        ${filters(relation, query, parameters)}`;
    } else {
      const conflictColumns = (query.get("on_conflict")?.split(",") ?? relation.primaryKey).map((c) =>
        column(relation, c)
      );
      const onConflict = prefer.resolution === "merge-duplicates"
        ? `on conflict (${conflictColumns.join(", ")}) do update set ` +
          columns.map((c) => `${c} = excluded.${c}`).join(", ")
        : prefer.resolution === "ignore-duplicates"
        ? `on conflict (${conflictColumns.join(", ")}) do nothing`
        : "";
      write = `insert into ${table} as t (${columns.join(", ")}) select ${columns.join(", ")} from ${source}
        ${onConflict}`;
    }
    return writeWork(write, projection, parameters, prefer, wantsObject, request.method === "POST");
  }

  if (request.method === "DELETE") {
    const write = `delete from ${table} as t ${filters(relation, query, parameters)}`;
    return writeWork(write, projection, parameters, prefer, wantsObject, false);
  }
  throw new RestError(405, "PGRST117", `Unsupported HTTP method: ${request.method}`);
}

/**
 * Runs a write. Only return=representation reads the written rows back (and so needs the select
 * policies, as on the platform); an insert that updated every row of an upsert answers 200.
 */
function writeWork(
  write: string,
  projection: string,
  parameters: Parameters,
  prefer: Record<string, string>,
  wantsObject: boolean,
  isInsert: boolean,
): Work {
  if (prefer.return !== "representation") {
    return async (client) => {
      await client.query(write, parameters.values);
      return new Response(null, { status: isInsert ? 201 : 204 });
    };
  }
  const sql = `with written as (${write} returning t.*, (t.xmax = 0) as "pgrst_inserted")
    select coalesce((select json_agg(r) from (select ${projection} from written) r), '[]')::text as body,
           (select count(*) from written) as rows, (select bool_or("pgrst_inserted") from written) as inserted`;
  return async (client) => {
    const { rows } = await client.query(sql, parameters.values);
    const status = isInsert && rows[0].inserted !== false ? 201 : 200;
    return rowsResponse(rows[0].body, Number(rows[0].rows), wantsObject, status, null, false);
  };
}

function rowsResponse(
  body: string,
  count: number,
  wantsObject: boolean,
  status: number,
  total: number | null,
  headOnly: boolean,
): Response {
  const range = count === 0 ? `*/${total ?? "*"}` : `0-${count - 1}/${total ?? "*"}`;
  if (wantsObject) {
    if (count !== 1) {
      throw new RestError(
        406,
        "PGRST116",
        "Cannot coerce the result to a single JSON object",
        `The result contains ${count} rows`,
      );
    }
    body = JSON.stringify(JSON.parse(body)[0]);
  }
  return new Response(headOnly ? null : body, {
    status,
    headers: {
      "content-type": `${wantsObject ? objectMediaType : "application/json"}; charset=utf-8`,
      "content-range": range,
    },
  });
}

async function rpcWork(catalogue: Catalogue, name: string, request: Request, url: URL): Promise<Work> {
  let args: Record<string, unknown>;
  if (request.method === "POST") {
    const body = await jsonBody(request, true);
    if (body === null || typeof body !== "object" || Array.isArray(body)) {
      throw new RestError(400, "PGRST102", "The body of an rpc call must be a JSON object");
    }
    args = body;
  } else if (request.method === "GET" || request.method === "HEAD") {
    args = Object.fromEntries(url.searchParams);
  } else {
    throw new RestError(405, "PGRST117", `Unsupported HTTP method: ${request.method}`);
  }
  const names = Object.keys(args);
  const matches = catalogue.routines.filter((routine) => {
    if (routine.name !== name) return false;
    const known = routine.arguments.map((a) => a.name);
    return names.every((n) => known.includes(n)) &&
      known.slice(0, routine.requiredCount).every((n) => names.includes(n));
  });
  if (matches.length === 0) {
    const list = names.sort().join(", ");
    throw new RestError(
      404,
      "PGRST202",
      `Could not find the function public.${name}${list ? `(${list})` : " without parameters"} in the schema cache`,
      `Searched for the function public.${name} with parameters ${
        list || "none"
      }, but no matches were found in the schema cache.`,
    );
  }
  if (matches.length > 1) {
    throw new RestError(
      300,
      "PGRST203",
      `Could not choose the best candidate function between: ${matches.map((m) => m.signature).join(", ")}`,
    );
  }
  const routine = matches[0];
  if (request.method !== "POST" && !routine.readOnly) {
    throw new RestError(405, "PGRST101", "Cannot use the GET method on RPC to call a volatile function");
  }
  const parameters = new Parameters();
  const named = routine.arguments.filter((a) => names.includes(a.name)).map((a) =>
    `${quoteIdent(a.name)} => ${parameters.add(argumentValue(args[a.name], a.type))}::${a.type}`
  );
  const call = `public.${quoteIdent(routine.name)}(${named.join(", ")})`;
  if (routine.returnsSet) {
    const sql = `select coalesce(json_agg(r), '[]')::text as body from ${call} r`;
    return async (client) => json(JSON.parse((await client.query(sql, parameters.values)).rows[0].body));
  }
  const sql = `select to_json(${call})::text as body`;
  return async (client) => {
    const { rows } = await client.query(sql, parameters.values);
    if (routine.returnType === "void") return new Response(null, { status: 204 });
    return new Response(rows[0].body ?? "null", { headers: { "content-type": "application/json; charset=utf-8" } });
  };
}

/** A JSON value as the text PostgreSQL reads for the argument's type. */
function argumentValue(value: unknown, type: string): unknown {
  if (value === null || value === undefined) return null;
  if (type === "json" || type === "jsonb") return JSON.stringify(value);
  if (type.endsWith("[]") && Array.isArray(value)) return value;
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

async function jsonBody(request: Request, emptyIsObject = false): Promise<any> {
  const text = await request.text();
  if (text.trim() === "" && emptyIsObject) return {};
  try {
    return JSON.parse(text);
  } catch {
    throw new RestError(400, "PGRST102", "Empty or invalid json");
  }
}

// PostgreSQL's SQLSTATE → HTTP status, as the platform maps them.
function statusOf(code: string, caller: Caller): number {
  if (code === "42501") return caller.claims.role === "anon" ? 401 : 403;
  if (code === "23505" || code === "23503") return 409;
  if (["42883", "42P01"].includes(code)) return 404;
  if (code.startsWith("08")) return 503;
  if (code === "57014") return 500;
  if (/^PT\d{3}$/.test(code)) return Number(code.slice(2));
  return 400;
}

function errorResponse(error: unknown, caller: Caller): Response {
  if (error instanceof RestError) {
    return json({ code: error.code, message: error.message, details: error.details, hint: error.hint }, error.status, {
      "proxy-status": `PostgREST; error=${error.code}`,
    });
  }
  const pgError = error as { code?: string; message?: string; detail?: string; hint?: string };
  if (typeof pgError?.code !== "string" || !/^[0-9A-Z]{5}$/.test(pgError.code)) throw error;
  return json(
    { code: pgError.code, message: pgError.message, details: pgError.detail ?? null, hint: pgError.hint ?? null },
    statusOf(pgError.code, caller),
    { "proxy-status": `PostgREST; error=${pgError.code}` },
  );
}
