// Test identities: the users the consent page offers. The same email always gives the same user.
import type pg from "pg";

export interface Identity {
  id: string;
  email: string;
  full_name: string;
  avatar_url: string;
}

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

export async function ensureIdentity(admin: pg.Pool, email: string, fullName = "",
                                     avatarUrl = ""): Promise<UserRecord> {
  const googleId = String(BigInt("0x" + (await digestHex(email)).slice(0, 15)));
  const metadata = {
    iss: "https://www.googleapis.com/userinfo/v2/me", sub: googleId, provider_id: googleId,
    name: fullName, full_name: fullName, picture: avatarUrl, avatar_url: avatarUrl,
    email, email_verified: true, phone_verified: false,
  };
  const { rows } = await admin.query(
    `insert into auth.users (email, raw_user_meta_data) values ($1, $2)
     on conflict (email) do update set raw_user_meta_data = excluded.raw_user_meta_data,
                                       updated_at = now()
     returning *`,
    [email.toLowerCase(), metadata],
  );
  return rows[0];
}

export async function listIdentities(admin: pg.Pool): Promise<UserRecord[]> {
  return (await admin.query("select * from auth.users order by created_at, email")).rows;
}

export async function findUser(admin: pg.Pool, by: { id?: string; email?: string }) {
  const { rows } = by.id
    ? await admin.query("select * from auth.users where id = $1", [by.id])
    : await admin.query("select * from auth.users where email = lower($1)", [by.email]);
  return (rows[0] as UserRecord | undefined) ?? null;
}

async function digestHex(text: string) {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text.toLowerCase()));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}
