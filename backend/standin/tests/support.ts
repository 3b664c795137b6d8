// What the tests share: the running stand-in (started once per test run by the ctest fixture,
// which names its state file in VARNELO_STANDIN_STATE) and a few helpers.
import pg from "pg";
import { Database } from "../src/database.ts";
import { ensureIdentity } from "../src/identities.ts";

export interface StandinState {
  url: string;
  publishableKey: string;
  serviceKey: string;
  caFile: string;
  pid: number;
  dataDir: string;
  databaseUrl: string;
  adminDatabaseUrl: string;
}

export const state: StandinState = JSON.parse(
  await Deno.readTextFile(
    Deno.env.get("VARNELO_STANDIN_STATE") ??
      (() => {
        throw new Error("VARNELO_STANDIN_STATE is not set: run the tests through ctest");
      })(),
  ),
);

export function openDatabase() {
  return new Database(state.databaseUrl, state.adminDatabaseUrl);
}

/** A new user with a unique email; returns its id. */
export async function newUser(admin: pg.Pool, label: string): Promise<string> {
  const user = await ensureIdentity(admin, `${label}-${crypto.randomUUID()}@example.test`, label);
  return user.id;
}

export const userClaims = (id: string) => ({ role: "authenticated", sub: id, exp: 4102444800 });
export const anonClaims = { role: "anon" };

export const hash = (n: number) => n.toString(16).padStart(64, "0");

/** The stand-in's own interface, with the service key. */
export async function standin(path: string, body: unknown): Promise<Response> {
  return await fetch(`${state.url}/standin/v1/${path}`, {
    method: "POST",
    headers: { apikey: state.serviceKey, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}
