// The account-delete function against the stand-in, through the official client: it deletes the
// caller's objects, rows and auth user and nothing of anyone else; a wrong phrase or token is
// refused with nothing deleted; a run that fails part-way says so and a second run finishes.
import assert from "node:assert/strict";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { hash, standin, state } from "./support.ts";

const callback = "http://127.0.0.1:9/callback";
const phrase = "delete_my_account_permanently";

function newClient(key = state.publishableKey): SupabaseClient {
  const memory = new Map<string, string>();
  return createClient(state.url, key, {
    auth: {
      flowType: "pkce",
      autoRefreshToken: false,
      detectSessionInUrl: false,
      persistSession: true,
      storage: {
        getItem: (k: string) => memory.get(k) ?? null,
        setItem: (k: string, v: string) => void memory.set(k, v),
        removeItem: (k: string) => void memory.delete(k),
      },
    },
  });
}

const service = () => newClient(state.serviceKey);

/** A new user with a profile, a snapshot in the sync row, a file of each bucket and a push token. */
async function userWithData(label: string) {
  const email = `${label}-${crypto.randomUUID()}@example.test`;
  const made = await standin("users", { email, full_name: label, avatar_url: "" });
  assert.equal(made.status, 200);
  const id = (await made.json()).id as string;
  const client = newClient();
  const { data } = await client.auth.signInWithOAuth({
    provider: "google",
    options: { redirectTo: callback, queryParams: { login_hint: email } },
  });
  const authorize = await fetch(data.url!, { redirect: "manual" });
  const code = new URL(authorize.headers.get("location")!).searchParams.get("code")!;
  assert.equal((await client.auth.exchangeCodeForSession(code)).error, null);

  const snapshot = `${id}/sync/${crypto.randomUUID()}.json.gz`;
  const backups = client.storage.from("user-backups");
  assert.equal(
    (await backups.upload(snapshot, new TextEncoder().encode("x"), { contentType: "application/gzip" })).error,
    null,
  );
  const published = await client.rpc("publish_cloud_sync_snapshot", {
    p_expected_hash: null,
    p_new_hash: hash(1),
    p_object_path: snapshot,
  });
  assert.equal(published.error, null);
  const avatars = client.storage.from("profile-avatars");
  assert.equal(
    (await avatars.upload(`${id}/avatar.png`, new TextEncoder().encode("p"), { contentType: "image/png" })).error,
    null,
  );
  const token = await client.from("customer_push_tokens").insert({ token: `t-${id}`, platform: "windows" });
  assert.equal(token.error, null, JSON.stringify(token.error));
  const session = (await client.auth.getSession()).data.session!;
  return { id, client, accessToken: session.access_token };
}

/** What the backend holds of a user, read with the service key. */
async function holdings(id: string) {
  const admin = service();
  const rows = async (table: string, column: string) => {
    const { data, error } = await admin.from(table).select("*").eq(column, id);
    assert.equal(error, null);
    return data!.length;
  };
  const objects = async (bucket: string, folder: string) => {
    const { data, error } = await admin.storage.from(bucket).list(folder);
    assert.equal(error, null);
    return data!.length;
  };
  return {
    profiles: await rows("profiles", "id"),
    syncRows: await rows("cloud_sync_state", "user_id"),
    pushTokens: await rows("customer_push_tokens", "user_id"),
    snapshots: await objects("user-backups", `${id}/sync`),
    avatars: await objects("profile-avatars", id),
  };
}

const everything = { profiles: 1, syncRows: 1, pushTokens: 1, snapshots: 1, avatars: 1 };
const nothing = { profiles: 0, syncRows: 0, pushTokens: 0, snapshots: 0, avatars: 0 };

async function callDelete(accessToken: string | null, body: unknown) {
  const headers: Record<string, string> = { apikey: state.publishableKey, "content-type": "application/json" };
  if (accessToken) headers.authorization = `Bearer ${accessToken}`;
  const response = await fetch(`${state.url}/functions/v1/account-delete`, {
    method: "POST",
    headers,
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function fault(mode: string, seconds: number) {
  const response = await standin("faults", { mode, seconds });
  assert.equal(response.status, 204);
}

Deno.test("account-delete", async (t) => {
  await t.step("deletes the caller's objects, rows and user, and nothing of another user", async () => {
    const mine = await userWithData("leaving");
    const other = await userWithData("staying");
    assert.deepEqual(await holdings(mine.id), everything);

    const answer = await callDelete(mine.accessToken, { confirmation: phrase });
    assert.deepEqual(answer, { status: 200, body: { deleted: true, deleted_user_id: mine.id } });
    assert.deepEqual(await holdings(mine.id), nothing);
    assert.deepEqual(await holdings(other.id), everything);
    // The user is gone: its token names nobody any more, and the user's own client is refused.
    assert.notEqual((await mine.client.auth.getUser()).error, null);
    assert.equal((await other.client.auth.getUser()).data.user?.id, other.id);
  });

  const refusals: [string, (token: string) => [string | null, unknown], number, string][] = [
    ["no confirmation", (token) => [token, {}], 400, "invalid_confirmation"],
    ["a wrong phrase", (token) => [token, { confirmation: "delete_my_account" }], 400, "invalid_confirmation"],
    ["the phrase with a space", (token) => [token, { confirmation: ` ${phrase}` }], 400, "invalid_confirmation"],
    ["the publishable key as token", () => [state.publishableKey, { confirmation: phrase }], 401, "invalid_session"],
    ["a forged token", (token) => [`${token.slice(0, -4)}AAAA`, { confirmation: phrase }], 401, ""],
  ];
  for (const [name, request, status, error] of refusals) {
    await t.step(`refuses ${name} and deletes nothing`, async () => {
      const mine = await userWithData("refused");
      const [token, body] = request(mine.accessToken);
      const answer = await callDelete(token, body);
      assert.equal(answer.status, status, JSON.stringify(answer.body));
      // A token the platform's gateway cannot verify never reaches the function.
      if (error) assert.equal(answer.body.error, error);
      assert.equal(answer.body.deleted, undefined);
      assert.deepEqual(await holdings(mine.id), everything);
    });
  }

  await t.step("a token whose session has ended is refused", async () => {
    const mine = await userWithData("ended");
    const token = mine.accessToken;
    assert.equal((await mine.client.auth.signOut()).error, null);
    const answer = await callDelete(token, { confirmation: phrase });
    assert.deepEqual(answer, { status: 401, body: { error: "invalid_session" } });
    assert.deepEqual(await holdings(mine.id), everything);
  });

  await t.step("a failure part-way says the deletion started, and a second run finishes it", async () => {
    const mine = await userWithData("retried");
    const other = await userWithData("bystander");
    await fault("refuse-user-deletion", 60);
    try {
      const failed = await callDelete(mine.accessToken, { confirmation: phrase });
      assert.deepEqual(failed, { status: 500, body: { error: "deletion_failed", deletion_started: true } });
      // The objects and rows went; the user is still there, so its token still works for the retry.
      assert.deepEqual(await holdings(mine.id), nothing);
    } finally {
      await fault("refuse-user-deletion", 0);
    }
    const retried = await callDelete(mine.accessToken, { confirmation: phrase });
    assert.deepEqual(retried, { status: 200, body: { deleted: true, deleted_user_id: mine.id } });
    assert.deepEqual(await holdings(mine.id), nothing);
    assert.deepEqual(await holdings(other.id), everything);
  });
});
