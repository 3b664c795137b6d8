// Test identities: the users the consent page offers. The same email always gives the same user.
// Rows come back as PostgreSQL's JSON of auth.users, so timestamps are RFC 3339 text.
import type pg from "pg";

export interface UserRecord {
  id: string;
  email: string;
  raw_user_meta_data: Record<string, unknown>;
  raw_app_meta_data: Record<string, unknown>;
  created_at: string;
  updated_at: string;
  last_sign_in_at: string | null;
  email_confirmed_at: string | null;
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export async function ensureIdentity(
  admin: pg.Pool,
  email: string,
  fullName = "",
  avatarUrl = "",
): Promise<UserRecord> {
  const googleId = BigInt("0x" + (await digestHex(email)).slice(0, 15)).toString();
  const metadata = {
    iss: "https://www.googleapis.com/userinfo/v2/me",
    sub: googleId,
    provider_id: googleId,
    name: fullName,
    full_name: fullName,
    picture: avatarUrl,
    avatar_url: avatarUrl,
    email: email.toLowerCase(),
    email_verified: true,
    phone_verified: false,
  };
  const { rows } = await admin.query(
    `insert into auth.users as u (email, raw_user_meta_data) values (lower($1), $2)
     on conflict (email) do update set raw_user_meta_data = excluded.raw_user_meta_data, updated_at = now()
     returning to_jsonb(u) as user`,
    [email, metadata],
  );
  return rows[0].user;
}

export async function listIdentities(admin: pg.Pool): Promise<UserRecord[]> {
  const { rows } = await admin.query("select to_jsonb(u) as user from auth.users u order by created_at, email");
  return rows.map((row) => row.user);
}

/** The user by id or email, or null; a malformed id finds nobody. */
export async function findUser(admin: pg.Pool, by: { id?: string; email?: string }): Promise<UserRecord | null> {
  if (by.id !== undefined && !uuidPattern.test(by.id)) return null;
  const { rows } = by.id !== undefined
    ? await admin.query("select to_jsonb(u) as user from auth.users u where id = $1", [by.id])
    : await admin.query("select to_jsonb(u) as user from auth.users u where email = lower($1)", [by.email]);
  return rows[0]?.user ?? null;
}

export async function recordSignIn(admin: pg.Pool, id: string): Promise<UserRecord> {
  const { rows } = await admin.query(
    "update auth.users u set last_sign_in_at = now() where id = $1 returning to_jsonb(u) as user",
    [id],
  );
  return rows[0].user;
}

async function digestHex(text: string) {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text.toLowerCase()));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}
