// What the tests share: the running stand-in (started once per test run by the ctest fixture,
// which names its state file in VARNELO_STANDIN_STATE) and a few helpers.
import pg from "pg";
import { Database } from "../src/database.ts";
import { base64url } from "../src/encoding.ts";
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

/**
 * A new user signed in through the PKCE flow with a login hint (which the stand-in consents to at
 * once): its id and access token, for tests that call the backend as that user over HTTP.
 */
export async function signedInUser(label: string): Promise<{ id: string; accessToken: string }> {
  const email = `${label}-${crypto.randomUUID()}@example.test`;
  const created = await standin("users", { email, full_name: label, avatar_url: "" });
  if (created.status !== 200) throw new Error(`creating ${label} answered ${created.status}`);
  const { id } = await created.json();
  const verifier = base64url(crypto.getRandomValues(new Uint8Array(48)));
  const challenge = base64url(
    new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier))),
  );
  const redirectTo = "http://127.0.0.1:9/callback";
  const authorize = new URL(`${state.url}/auth/v1/authorize`);
  for (
    const [key, value] of Object.entries({
      provider: "google",
      redirect_to: redirectTo,
      code_challenge: challenge,
      code_challenge_method: "s256",
      login_hint: email,
    })
  ) authorize.searchParams.set(key, value);
  const redirect = await fetch(authorize, { redirect: "manual" });
  await redirect.body?.cancel();
  const code = new URL(redirect.headers.get("location") ?? "").searchParams.get("code");
  if (!code) throw new Error(`no code for ${label}: ${redirect.headers.get("location")}`);
  const token = await fetch(`${state.url}/auth/v1/token?grant_type=pkce`, {
    method: "POST",
    headers: { apikey: state.publishableKey, "content-type": "application/json" },
    body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
  });
  const session = await token.json();
  if (token.status !== 200) throw new Error(`the code exchange for ${label} answered ${token.status}`);
  return { id, accessToken: session.access_token };
}
