// The stand-in against the official JavaScript client: if the client works with it, the stand-in
// speaks the hosted platform's protocol. Each group signs in its own test identities.
import assert from "node:assert/strict";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { hash, openDatabase, standin, state } from "./support.ts";

const callback = "http://127.0.0.1:9/callback";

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

async function newIdentity(label: string) {
  const email = `${label}-${crypto.randomUUID()}@example.test`;
  const response = await standin("users", { email, full_name: label, avatar_url: "" });
  assert.equal(response.status, 200);
  return { email, id: (await response.json()).id as string };
}

/** The code the authorize address ends with, following the consent page when there is no hint. */
async function consentCode(authorizeUrl: string, pickUserId?: string): Promise<string> {
  let response = await fetch(authorizeUrl, { redirect: "manual" });
  assert.equal(response.status, 302);
  let location = response.headers.get("location")!;
  if (pickUserId) {
    const page = await (await fetch(location)).text();
    assert.ok(page.includes(pickUserId), "the consent page lists the identity");
    const flow = new URL(location).searchParams.get("flow")!;
    response = await fetch(`${state.url}/auth/v1/consent`, {
      method: "POST",
      redirect: "manual",
      body: new URLSearchParams({ flow, user_id: pickUserId }),
    });
    assert.equal(response.status, 302);
    location = response.headers.get("location")!;
  }
  assert.ok(location.startsWith(callback), location);
  return new URL(location).searchParams.get("code")!;
}

async function signedIn(label: string, throughPage = false) {
  const identity = await newIdentity(label);
  const client = newClient();
  const { data, error } = await client.auth.signInWithOAuth({
    provider: "google",
    options: {
      redirectTo: callback,
      queryParams: throughPage ? { prompt: "select_account" } : { login_hint: identity.email },
    },
  });
  assert.equal(error, null);
  const code = await consentCode(data.url!, throughPage ? identity.id : undefined);
  const session = await client.auth.exchangeCodeForSession(code);
  assert.equal(session.error, null);
  assert.equal(session.data.user?.id, identity.id);
  return { client, ...identity };
}

Deno.test("auth", async (t) => {
  for (const throughPage of [false, true]) {
    await t.step(
      `PKCE sign-in ${throughPage ? "through the consent page" : "with login_hint"}, user, refresh, sign-out`,
      async () => {
        const { client, id, email } = await signedIn("auth", throughPage);
        const user = await client.auth.getUser();
        assert.equal(user.data.user?.email, email);
        assert.equal(user.data.user?.user_metadata.full_name, "auth");
        const before = (await client.auth.getSession()).data.session!;
        const refreshed = await client.auth.refreshSession();
        assert.equal(refreshed.error, null);
        assert.notEqual(refreshed.data.session?.refresh_token, before.refresh_token);
        assert.equal(refreshed.data.user?.id, id);
        const reused = await newClient().auth.refreshSession({ refresh_token: before.refresh_token });
        assert.equal((reused.error as any)?.code, "refresh_token_already_used");
        assert.equal((await client.auth.signOut()).error, null);
      },
    );
  }
  await t.step("a code is spent once and needs its verifier", async () => {
    const identity = await newIdentity("code");
    const client = newClient();
    const { data } = await client.auth.signInWithOAuth({
      provider: "google",
      options: { redirectTo: callback, queryParams: { login_hint: identity.email } },
    });
    const code = await consentCode(data.url!);
    const wrongVerifier = await fetch(`${state.url}/auth/v1/token?grant_type=pkce`, {
      method: "POST",
      headers: { apikey: state.publishableKey, "content-type": "application/json" },
      body: JSON.stringify({ auth_code: code, code_verifier: "x".repeat(56) }),
    });
    assert.equal(wrongVerifier.status, 400);
    assert.equal((await wrongVerifier.json()).error_code, "bad_code_verifier");
    const again = await client.auth.exchangeCodeForSession(code);
    assert.equal((again.error as any)?.code, "flow_state_not_found");
  });
});

Deno.test("auth: a sign-in returns only where it may, else to the Site URL", async (t) => {
  const identity = await newIdentity("redirect");
  /** Where the authorize address sends the browser back to, with the code, for redirect_to. */
  const returnAddress = async (redirectTo: string) => {
    const query = new URLSearchParams({
      provider: "google",
      redirect_to: redirectTo,
      code_challenge: "c".repeat(43),
      code_challenge_method: "s256",
      login_hint: identity.email,
    });
    const response = await fetch(`${state.url}/auth/v1/authorize?${query}`, { redirect: "manual" });
    assert.equal(response.status, 302);
    const location = response.headers.get("location")!;
    assert.ok(new URL(location).searchParams.get("code"), location);
    return location;
  };
  const kept = [
    "dar.eradurivorizor.uvoziv://login-callback",
    "dar.eradurivorizor.uvoziv://login-callback?state=Zq3-9_xY",
    "http://127.0.0.1:53682/callback",
    "http://127.0.0.1:9/callback?state=abc&flow=2",
    "http://127.1.2.3/",
    "http://[::1]:8123/cb?state=s",
  ];
  for (const address of kept) {
    await t.step(`kept, its query too: ${address}`, async () => {
      const location = await returnAddress(address);
      const [base, query = ""] = address.split("?");
      assert.ok(location.startsWith(`${base}?`), location);
      const given = new URL(location).searchParams;
      for (const [name, value] of new URLSearchParams(query)) assert.equal(given.get(name), value, location);
    });
  }
  const replaced = [
    "https://evil.example/callback",
    "dar.eradurivorizor.uvoziv://login-callback.evil.example/x",
    "dar.eradurivorizor.uvoziv://login-callback/../elsewhere",
    "dar.eradurivorizor.uvoziv://other",
    "http://localhost:53682/callback",
    "http://2130706433/callback",
    "http://127.0.0.1.evil.example/callback",
    "http://127.0.0.1:9@evil.example/callback",
    "javascript:alert(1)",
    "not an address",
    "",
  ];
  for (const address of replaced) {
    await t.step(`replaced by the Site URL: ${JSON.stringify(address)}`, async () => {
      const location = await returnAddress(address);
      assert.ok(location.startsWith(`${state.url}/?code=`), location);
      assert.ok(!location.includes("evil") && !location.includes("localhost"), location);
    });
  }
});

Deno.test("gateway and REST errors", async (t) => {
  const key = { apikey: state.publishableKey };
  const forged = { ...key, authorization: "Bearer e30.e30.AAAA" };
  const settings = "/rest/v1/app_public_settings";
  // name, headers, method and path, status, members of the body
  const cases: [string, Record<string, string>, string, number, Record<string, unknown>][] = [
    ["no apikey", {}, `GET ${settings}`, 401, { message: "No API key found in request" }],
    ["wrong apikey", { apikey: "sb_publishable_x" }, `GET ${settings}`, 401, { message: "Invalid API key" }],
    ["forged token", forged, `GET ${settings}`, 401, { code: "PGRST301" }],
    ["apikey in the query", {}, `GET ${settings}?apikey=${state.publishableKey}&select=id`, 200, { 0: { id: true } }],
    ["unknown table", key, "GET /rest/v1/nothing", 404, { code: "PGRST205" }],
    ["anon reads profiles", key, "GET /rest/v1/profiles", 401, { code: "42501" }],
    ["embedding", key, "GET /rest/v1/profiles?select=id,x(id)", 400, { code: "PGRST100" }],
    ["unknown function", key, "POST /rest/v1/rpc/nothing", 404, { code: "PGRST202" }],
    ["missing edge function", {}, "POST /functions/v1/nothing", 404, {}],
    // Storage asks for the key as REST does; only its links (public objects, signed URLs) are open.
    ["storage without apikey", {}, "POST /storage/v1/object/list/user-backups", 401, {
      message: "No API key found in request",
    }],
    ["storage with a wrong apikey", { apikey: "sb_publishable_x" }, "GET /storage/v1/object/user-backups/x", 401, {
      message: "Invalid API key",
    }],
    // Request text never becomes SQL: names must be the catalogue's, values are bound.
    ["SQL in select", key, `GET ${settings}?select=id;select%201`, 400, { code: "PGRST100" }],
    ["SQL in order", key, `GET ${settings}?order=id;drop%20table%20profiles`, 400, { code: "42703" }],
    ["SQL in a filter's name", key, `GET ${settings}?id%3Did%20or%201=eq.1`, 400, { code: "42703" }],
    ["SQL in is.", key, `GET ${settings}?id=is.true%20or%201=1`, 400, { code: "PGRST100" }],
    ["SQL in a value", key, `GET ${settings}?download_url=eq.x'%20or%20'1'='1&select=id`, 200, { length: 0 }],
    ["SQL in a table name", key, `GET /rest/v1/profiles%22%3Bselect%201`, 404, { code: "PGRST205" }],
    // Words of JavaScript's object prototype are not operators.
    ["a prototype word as operator", key, `GET ${settings}?id=constructor.x`, 400, { code: "PGRST100" }],
    ["a prototype word after is.", key, `GET ${settings}?id=is.constructor`, 400, { code: "PGRST100" }],
    ["a prototype word in order", key, `GET ${settings}?order=id.toString`, 400, { code: "PGRST100" }],
  ];
  for (const [name, headers, request, status, body] of cases) {
    await t.step(name, async () => {
      const [method, path] = request.split(" ");
      const response = await fetch(`${state.url}${path}`, { method, headers });
      assert.equal(response.status, status);
      const answer = await response.json();
      for (const [member, value] of Object.entries(body)) assert.deepEqual(answer[member], value);
    });
  }
});

Deno.test("REST through the client", async (t) => {
  const { client, id } = await signedIn("rest");
  const other = await signedIn("rest-other");
  const service = newClient(state.serviceKey);

  await t.step("service role writes what users only read", async () => {
    const { error } = await service.from("app_announcements").insert([
      { title: "first", message: "m1", created_at: "2026-01-01T00:00:00Z" },
      { title: "second", summary: "s2", created_at: "2026-01-02T00:00:00Z" },
    ]);
    assert.equal(error, null);
    const refused = await client.from("app_announcements").insert({ title: "mine" });
    assert.equal(refused.error?.code, "42501");
    const updated = await service.from("app_public_settings").update({ download_url: "https://example.test/d" })
      .eq("id", true).select("download_url").single();
    assert.deepEqual(updated.data, { download_url: "https://example.test/d" });
  });

  await t.step("select with filters, order, limit and single", async () => {
    const { data } = await client.from("app_announcements").select("id,title,created_at")
      .in("title", ["first", "second", "x,y"]).eq("active", true).is("ends_at", null)
      .order("created_at", { ascending: false, nullsFirst: false }).limit(50);
    assert.deepEqual(data?.map((r) => r.title), ["second", "first"]);
    const profile = await client.from("profiles").select("*").eq("id", id).maybeSingle();
    assert.equal(profile.data?.id, id);
    assert.equal(profile.data?.auto_sync_enabled, true);
    const none = await client.from("profiles").select("id").eq("id", other.id).single();
    assert.equal(none.error?.code, "PGRST116");
    const settings = await newClient().from("app_public_settings").select("download_url").eq("id", true).maybeSingle();
    assert.equal(settings.data?.download_url, "https://example.test/d");
  });

  await t.step("upsert on conflict, then delete", async () => {
    const { data: announcements } = await client.from("app_announcements").select("id");
    const marks = announcements!.map((a) => ({ user_id: id, announcement_id: a.id, read_at: null, deleted_at: null }));
    // 201 when the upsert inserted, 200 when it only updated.
    for (const [readAt, status] of [[new Date().toISOString(), 201], [null, 200]] as const) {
      const { error, status: answered } = await client.from("user_announcement_reads")
        .upsert(marks.map((m) => ({ ...m, read_at: readAt })), { onConflict: "user_id,announcement_id" }).select();
      assert.equal(error, null);
      assert.equal(answered, status);
    }
    const { data } = await client.from("user_announcement_reads").select("announcement_id,read_at,deleted_at").eq(
      "user_id",
      id,
    );
    assert.equal(data?.length, marks.length);
    assert.ok(data!.every((m) => m.read_at === null));
    const planted = await client.from("user_announcement_reads").upsert({ ...marks[0], user_id: other.id });
    assert.equal(planted.error?.code, "42501");

    assert.equal((await client.from("customer_push_tokens").insert({ user_id: id, token: "t1" })).error, null);
    assert.equal((await other.client.from("customer_push_tokens").delete().eq("user_id", id)).error, null);
    const kept = await client.from("customer_push_tokens").select("token");
    assert.deepEqual(kept.data, [{ token: "t1" }]);
    const removed = await client.from("customer_push_tokens").delete().eq("user_id", id).select("token");
    assert.deepEqual(removed.data, [{ token: "t1" }]);
  });

  await t.step("rpc results and refusals", async () => {
    // The oldest popup is handed out first, whatever other tests left behind.
    await service.from("app_announcements").insert({
      title: "popup",
      body: "b",
      show_as_popup: true,
      created_at: "2000-01-01T00:00:00Z",
    });
    await service.from("app_public_settings").update({ ai_enabled: true }).eq("id", true);
    const cases: { fn: string; args: Record<string, unknown>; data?: unknown; error?: string }[] = [
      { fn: "set_automatic_cloud_sync_enabled", args: { p_enabled: false }, data: { updated: true } },
      {
        fn: "publish_cloud_sync_snapshot",
        args: { p_expected_hash: null, p_new_hash: hash(1), p_object_path: `${id}/sync/a` },
        error: "automatic_sync_disabled",
      },
      { fn: "set_automatic_cloud_sync_enabled", args: { p_enabled: true }, data: { updated: true } },
      { fn: "update_my_profile", args: { p_name: " Trader ", p_avatar_path: null } },
      {
        fn: "save_my_contact",
        args: { p_phone: "+249912345678", p_skip: false, p_marketing: true },
        data: { saved: true },
      },
      { fn: "ai_status", args: {}, data: { enabled: true } },
      { fn: "set_automatic_cloud_sync_enabled", args: { p_wrong: true }, error: "PGRST202" },
    ];
    for (const c of cases) {
      const { data, error } = await client.rpc(c.fn, c.args);
      if (c.error) assert.ok(error?.message === c.error || error?.code === c.error, `${c.fn}: ${error?.message}`);
      else {
        assert.equal(error, null, `${c.fn}: ${error?.message}`);
        if ("data" in c) assert.deepEqual(data, c.data);
      }
    }
    const popup = await client.rpc("consume_app_popup");
    assert.equal(popup.data?.title, "popup");
    const profile = await client.from("profiles").select("display_name,whatsapp").eq("id", id).single();
    assert.deepEqual(profile.data, { display_name: "Trader", whatsapp: "+249912345678" });
  });
});

Deno.test("storage through the client", async (t) => {
  const { client, id } = await signedIn("storage");
  const other = await signedIn("storage-other");
  const bucket = () => client.storage.from("user-backups");
  const path = `${id}/sync/${crypto.randomUUID()}.json.gz`;
  const bytes = new TextEncoder().encode("snapshot bytes");

  await t.step("upload, and a second upload to the same key is refused as a duplicate", async () => {
    const first = await bucket().upload(path, bytes, {
      contentType: "application/gzip",
      cacheControl: "3600",
      upsert: false,
    });
    assert.equal(first.error, null);
    assert.equal(first.data?.path, path);
    const second = await bucket().upload(path, bytes, { contentType: "application/gzip" });
    assert.equal((second.error as any)?.statusCode, "409");
    const foreign = await other.client.storage.from("user-backups").upload(`${id}/sync/planted.json.gz`, bytes, {
      contentType: "application/gzip",
    });
    assert.equal((foreign.error as any)?.statusCode, "403");
  });

  await t.step("download, list and sign; another user finds nothing", async () => {
    const downloaded = await bucket().download(path);
    assert.deepEqual(new Uint8Array(await downloaded.data!.arrayBuffer()), bytes);
    const listed = await bucket().list(`${id}/sync`);
    assert.deepEqual(listed.data?.map((o) => o.name), [path.split("/").pop()]);
    const signed = await bucket().createSignedUrl(path, 60);
    const fetched = await fetch(signed.data!.signedUrl);
    assert.equal(await fetched.text(), "snapshot bytes");
    const hidden = await other.client.storage.from("user-backups").download(path);
    assert.notEqual(hidden.error, null);
    assert.deepEqual((await other.client.storage.from("user-backups").list(`${id}/sync`)).data, []);
  });

  await t.step("a user's token without the apikey is refused; the signed link needs neither", async () => {
    const token = (await client.auth.getSession()).data.session!.access_token;
    for (
      const [method, address] of [
        ["GET", `/storage/v1/object/authenticated/user-backups/${path}`],
        ["POST", "/storage/v1/object/list/user-backups"],
        ["POST", `/storage/v1/object/sign/user-backups/${path}`],
        ["DELETE", "/storage/v1/object/user-backups"],
      ]
    ) {
      const response = await fetch(`${state.url}${address}`, {
        method,
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
        body: method === "GET" ? undefined : JSON.stringify({ prefix: `${id}/sync`, prefixes: [path], expiresIn: 60 }),
      });
      assert.equal(response.status, 401, `${method} ${address}`);
      assert.equal((await response.json()).message, "No API key found in request");
    }
    const signed = await bucket().createSignedUrl(path, 60);
    const fetched = await fetch(signed.data!.signedUrl);
    assert.equal(await fetched.text(), "snapshot bytes");
    assert.equal((await bucket().list(`${id}/sync`)).data?.length, 1);
  });

  await t.step("remove: another user's attempt removes nothing", async () => {
    assert.deepEqual((await other.client.storage.from("user-backups").remove([path])).data, []);
    const removed = await bucket().remove([path]);
    assert.equal(removed.data?.length, 1);
    assert.deepEqual((await bucket().list(`${id}/sync`)).data, []);
  });
});

Deno.test("functions: the platform's JWT check, then the function", async (t) => {
  const { client } = await signedIn("functions");
  await t.step("a signed-in call through the client", async () => {
    const { data, error } = await client.functions.invoke("echo", { body: { hello: "world" } });
    assert.equal(error, null);
    assert.deepEqual(data, { method: "POST", body: '{"hello":"world"}' });
  });
  const cases: { name: string; headers: Record<string, string>; status: number }[] = [
    { name: "publishable key only", headers: { apikey: state.publishableKey }, status: 200 },
    { name: "no key, no token", headers: {}, status: 401 },
    {
      name: "forged token",
      headers: { apikey: state.publishableKey, authorization: "Bearer e30.e30.AAAA" },
      status: 401,
    },
  ];
  for (const c of cases) {
    await t.step(c.name, async () => {
      const response = await fetch(`${state.url}/functions/v1/echo`, { method: "POST", headers: c.headers, body: "x" });
      assert.equal(response.status, c.status);
      await response.body?.cancel();
    });
  }
});

/** Subscribes and gathers the change events of one binding until stopped. */
async function subscribe(client: SupabaseClient, channelName: string, binding: Record<string, string>) {
  const events: any[] = [];
  const channel = client.channel(channelName).on(
    "postgres_changes" as any,
    binding as any,
    (event: any) => events.push(event),
  );
  const status = await new Promise<string>((resolve) =>
    channel.subscribe((s: string) => {
      if (s !== "CLOSED") resolve(s);
    })
  );
  assert.equal(status, "SUBSCRIBED");
  return { events, stop: () => client.removeChannel(channel) };
}

async function publishSnapshot(user: { client: SupabaseClient; id: string }, expected: string | null, next: string) {
  const path = `${user.id}/sync/${crypto.randomUUID()}.json.gz`;
  assert.equal(
    (await user.client.storage.from("user-backups").upload(path, new Uint8Array([1]), {
      contentType: "application/gzip",
    })).error,
    null,
  );
  const { data, error } = await user.client.rpc("publish_cloud_sync_snapshot", {
    p_expected_hash: expected,
    p_new_hash: next,
    p_object_path: path,
  });
  assert.equal(error, null);
  assert.equal(data.published, true);
}

const settle = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Waits (10 s at most) for count events. Changes reach the channels in commit order, so a change
 * committed before the awaited one has been judged by then: nothing more needs waiting for.
 */
async function eventsArrived(events: unknown[], count: number) {
  for (let waited = 0; events.length < count && waited < 10_000; waited += 50) await settle(50);
}

Deno.test("realtime: a user receives changes of their own rows only", async (t) => {
  const owner = await signedIn("realtime");
  const other = await signedIn("realtime-other");
  const service = newClient(state.serviceKey);

  for (
    const { name, filtered } of [{ name: "filtered by user_id", filtered: true }, {
      name: "unfiltered",
      filtered: false,
    }]
  ) {
    await t.step(`cloud_sync_state ${name}`, async () => {
      const binding: Record<string, string> = { event: "*", schema: "public", table: "cloud_sync_state" };
      if (filtered) binding.filter = `user_id=eq.${owner.id}`;
      const subscription = await subscribe(owner.client, `cloud-sync-${owner.id}-${name}`, binding);
      const stored = (await owner.client.from("cloud_sync_state").select("content_hash").maybeSingle()).data;
      const otherStored = (await other.client.from("cloud_sync_state").select("content_hash").maybeSingle()).data;
      const next = hash(filtered ? 10 : 20);
      await publishSnapshot(other, otherStored?.content_hash ?? null, hash(filtered ? 11 : 21));
      await publishSnapshot(owner, stored?.content_hash ?? null, next);
      await eventsArrived(subscription.events, 1);
      await subscription.stop();
      assert.deepEqual(subscription.events.map((e) => [e.eventType, e.new.user_id, e.new.content_hash]), [[
        stored ? "UPDATE" : "INSERT",
        owner.id,
        next,
      ]]);
    });
  }

  await t.step("token refresh on the socket keeps the channel", async () => {
    const subscription = await subscribe(owner.client, `cloud-sync-${owner.id}`, {
      event: "UPDATE",
      schema: "public",
      table: "cloud_sync_state",
      filter: `user_id=eq.${owner.id}`,
    });
    assert.equal((await owner.client.auth.refreshSession()).error, null);
    await settle(200);
    await publishSnapshot(owner, hash(20), hash(30));
    await eventsArrived(subscription.events, 1);
    await subscription.stop();
    assert.deepEqual(subscription.events.map((e) => e.new.content_hash), [hash(30)]);
  });

  await t.step("announcements: listed ones arrive, popups do not", async () => {
    const subscription = await subscribe(owner.client, `desktop-announcements-${owner.id}`, {
      event: "*",
      schema: "public",
      table: "app_announcements",
    });
    const inserted = await service.from("app_announcements").insert([{ title: "hidden popup", show_as_popup: true }, {
      title: "news",
      show_as_popup: false,
    }]);
    assert.equal(inserted.error, null);
    await eventsArrived(subscription.events, 1);
    await subscription.stop();
    assert.deepEqual(subscription.events.map((e) => [e.eventType, e.new.title]), [["INSERT", "news"]]);
  });
});

Deno.test("realtime: a deleted sync row tells other users nothing of whose it was", async (t) => {
  const watcher = await signedIn("realtime-watcher");
  const owner = await signedIn("realtime-deleted");
  // Anyone may subscribe to the whole table: the platform sends deletes without row-level
  // security, so only what the old record holds (its primary key) keeps other users out of it.
  const everything = await subscribe(watcher.client, `cloud-sync-watch-${watcher.id}`, {
    event: "*",
    schema: "public",
    table: "cloud_sync_state",
  });
  // The owner's other computer: the filtered binding of the program, and one for deletes, which
  // the platform does not judge by the user_id filter.
  const ownView = await subscribe(owner.client, `cloud-sync-${owner.id}`, {
    event: "*",
    schema: "public",
    table: "cloud_sync_state",
    filter: `user_id=eq.${owner.id}`,
  });
  const ownDeletes = await subscribe(owner.client, `cloud-sync-deletes-${owner.id}`, {
    event: "DELETE",
    schema: "public",
    table: "cloud_sync_state",
  });
  /** Waits until the watcher's own change has come through: every earlier change was judged by then. */
  const watcherPublished = async (next: string) => {
    const stored = (await watcher.client.from("cloud_sync_state").select("content_hash").maybeSingle()).data;
    const before = everything.events.length;
    await publishSnapshot(watcher, stored?.content_hash ?? null, next);
    for (let waited = 0; waited < 10_000; waited += 50) {
      if (everything.events.slice(before).some((e) => e.new?.content_hash === next)) return;
      await settle(50);
    }
    assert.fail("the watcher's own change did not arrive");
  };

  await t.step("a cleared snapshot", async () => {
    await publishSnapshot(owner, null, hash(40));
    const row = (await owner.client.from("cloud_sync_state").select("id,content_hash").single()).data!;
    const cleared = await owner.client.rpc("clear_cloud_sync_snapshot");
    assert.deepEqual(cleared.data, { cleared: true });
    await watcherPublished(hash(41));
    assert.ok(!JSON.stringify(everything.events).includes(owner.id), JSON.stringify(everything.events));
    // The owner's computers learn of it: the delete names the row they read.
    await eventsArrived(ownDeletes.events, 1);
    assert.deepEqual(ownDeletes.events.map((e) => [e.eventType, e.old]), [["DELETE", { id: row.id }]]);
    assert.deepEqual(ownView.events.map((e) => e.eventType), ["INSERT"]);
  });

  await t.step("an account deleted with its sync row", async () => {
    await publishSnapshot(owner, null, hash(42));
    const db = openDatabase();
    try {
      await db.admin.query("delete from auth.users where id = $1", [owner.id]);
    } finally {
      await db.end();
    }
    await watcherPublished(hash(43));
    assert.ok(!JSON.stringify(everything.events).includes(owner.id), JSON.stringify(everything.events));
    assert.equal(everything.events.filter((e) => e.eventType === "DELETE").length, 2);
  });
  await everything.stop();
  await ownView.stop();
  await ownDeletes.stop();
});

/** A raw vsn 1.0.0 socket: sends frames and waits for the next one. */
async function rawSocket() {
  const socket = new WebSocket(
    `${state.url.replace("https", "wss")}/realtime/v1/websocket?apikey=${state.publishableKey}&vsn=1.0.0`,
  );
  const frames: any[] = [];
  let wake = () => {};
  socket.onmessage = (event) => {
    frames.push(JSON.parse(event.data));
    wake();
  };
  const closed = new Promise((resolve) => socket.onclose = resolve);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  return {
    closed,
    async exchange(frame: unknown) {
      socket.send(JSON.stringify(frame));
      while (frames.length === 0) await new Promise<void>((resolve) => wake = resolve);
      return frames.shift();
    },
  };
}

Deno.test("realtime framing and the drop-sockets fault", async (t) => {
  const socket = await rawSocket();
  await t.step("heartbeat and an unjoined topic", async () => {
    assert.deepEqual(await socket.exchange({ topic: "phoenix", event: "heartbeat", payload: {}, ref: "1" }), {
      topic: "phoenix",
      event: "phx_reply",
      payload: { status: "ok", response: {} },
      ref: "1",
    });
    assert.deepEqual(await socket.exchange({ topic: "realtime:none", event: "access_token", payload: {}, ref: "2" }), {
      topic: "realtime:none",
      event: "phx_reply",
      payload: { status: "error", response: { reason: "unmatched topic" } },
      ref: "2",
    });
  });
  await t.step("a join with a forged token is refused", async () => {
    const reply = await socket.exchange({
      topic: "realtime:x",
      event: "phx_join",
      ref: "3",
      join_ref: "3",
      payload: { config: { postgres_changes: [] }, access_token: "e30.e30.AAAA" },
    });
    assert.equal(reply.payload.status, "error");
  });
  await t.step("drop-sockets closes the socket and refuses new ones for its time", async () => {
    assert.equal((await standin("faults", { mode: "drop-sockets", seconds: 1 })).status, 204);
    await socket.closed;
    await assert.rejects(rawSocket());
    await settle(1100);
    const again = await rawSocket();
    assert.equal(
      (await again.exchange({ topic: "phoenix", event: "heartbeat", payload: {}, ref: "1" })).payload.status,
      "ok",
    );
  });
});

Deno.test("fault: unavailable answers 503 for its time", async () => {
  assert.equal((await standin("faults", { mode: "unavailable", seconds: 1 })).status, 204);
  const during = await fetch(`${state.url}/rest/v1/app_public_settings`, { headers: { apikey: state.publishableKey } });
  assert.equal(during.status, 503);
  await during.body?.cancel();
  await new Promise((resolve) => setTimeout(resolve, 1100));
  const after = await fetch(`${state.url}/rest/v1/app_public_settings`, { headers: { apikey: state.publishableKey } });
  assert.equal(after.status, 200);
  await after.body?.cancel();
});
