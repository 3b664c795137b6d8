// Row-level security, grants and procedures of backend/supabase/migrations on the real
// PostgreSQL: what a user, another user and anon can reach, and the procedures under concurrency.
import assert from "node:assert/strict";
import type { Client, Database } from "../src/database.ts";
import pg from "pg";
import { anonClaims, hash, newUser, openDatabase, state, userClaims } from "./support.ts";

const db = openDatabase();
const admin = db.admin;

/** The error code of work that must fail, e.g. 42501 for a refusal of row-level security. */
async function failureOf(work: () => Promise<unknown>): Promise<string> {
  try {
    await work();
  } catch (error: any) {
    return error.code ?? error.message;
  }
  return "no error";
}

function asUser<T>(id: string, work: (c: Client) => Promise<T>) {
  return db.asCaller(userClaims(id), work);
}

/** A snapshot object of the user, named as the program names them (<uuid>.json.gz) unless named. */
async function addSnapshotObject(database: Database, user: string, name = `${crypto.randomUUID()}.json.gz`) {
  await database.asCaller(
    userClaims(user),
    (c) =>
      c.query("insert into storage.objects (bucket_id, name, owner_id) values ('user-backups', $1, $2)", [
        `${user}/sync/${name}`,
        user,
      ]),
  );
  return `${user}/sync/${name}`;
}

Deno.test("a user never reaches another user's rows", async (t) => {
  const a = await newUser(admin, "owner");
  const b = await newUser(admin, "intruder");
  const path = await addSnapshotObject(db, a);
  await asUser(a, (c) => c.query("select public.publish_cloud_sync_snapshot(null, $1, $2)", [hash(1), path]));
  const [announcement] = (await admin.query("insert into app_announcements (title) values ('n') returning id")).rows;
  await asUser(
    a,
    (c) =>
      c.query("insert into user_announcement_reads (announcement_id, read_at) values ($1, now())", [announcement.id]),
  );
  await asUser(a, (c) => c.query("insert into customer_push_tokens (token) values ('tok-a')"));

  const tables = [
    { table: "profiles", key: "id" },
    { table: "cloud_sync_state", key: "user_id" },
    { table: "user_announcement_reads", key: "user_id" },
    { table: "customer_push_tokens", key: "user_id" },
  ];
  for (const { table, key } of tables) {
    await t.step(`${table}: the owner sees the row, the other user sees, changes and deletes nothing`, async () => {
      const own = await asUser(a, (c) => c.query(`select 1 from ${table} where ${key} = $1`, [a]));
      assert.equal(own.rowCount, 1);
      const seen = await asUser(b, (c) => c.query(`select 1 from ${table} where ${key} = $1`, [a]));
      assert.equal(seen.rowCount, 0);
      const deleted = await asUser(b, (c) => c.query(`delete from ${table} where ${key} = $1`, [a]).catch((e) => e));
      assert.ok(deleted.rowCount === 0 || deleted.code === "42501", `${table}: ${deleted.message}`);
      const changed = await asUser(b, (c) =>
        c.query(`update ${table} set ${key} = $1 where ${key} = $1`, [a])
          .catch((e) => e));
      assert.ok(changed.rowCount === 0 || changed.code === "42501", `${table}: ${changed.message}`);
      const still = await admin.query(`select 1 from ${table} where ${key} = $1`, [a]);
      assert.equal(still.rowCount, 1);
    });
  }

  await t.step("rows written in another user's name are refused", async () => {
    for (
      const sql of [
        "insert into user_announcement_reads (user_id, announcement_id) values ($1, $2)",
        "insert into customer_push_tokens (user_id, token) values ($1, 'tok-b' || $2)",
        "insert into cloud_sync_state (user_id, content_hash, object_path) values ($1::uuid, repeat('0', 64), $1::text || '/sync/' || $2::text)",
        "insert into profiles (id) select $1 where $2::text is not null",
      ]
    ) {
      assert.equal(await failureOf(() => asUser(b, (c) => c.query(sql, [a, announcement.id]))), "42501", sql);
    }
  });

  await t.step("the owner cannot hand its own rows to another user", async () => {
    // No condition on the row's columns: the update then needs no select right, and only the
    // update policy's check stands between the owner and another user's id.
    for (const table of ["user_announcement_reads", "customer_push_tokens"]) {
      const moved = await failureOf(() => asUser(a, (c) => c.query(`update ${table} set user_id = $1`, [b])));
      assert.equal(moved, "42501", table);
      const kept = await admin.query(`select user_id from ${table} where user_id = any($1)`, [[a, b]]);
      assert.deepEqual(kept.rows.map((r) => r.user_id), [a], table);
    }
  });

  await t.step("the owner's own sync row is written only through the procedures", async () => {
    for (
      const sql of [
        "update cloud_sync_state set object_path = $1::text || '/sync/elsewhere' where user_id = $1",
        "delete from cloud_sync_state where user_id = $1",
      ]
    ) {
      assert.equal(await failureOf(() => asUser(a, (c) => c.query(sql, [a]))), "42501", sql);
    }
    assert.equal((await admin.query("select 1 from cloud_sync_state where user_id = $1", [a])).rowCount, 1);
  });

  await t.step("procedures act on the caller's rows only", async () => {
    const cleared = await asUser(b, (c) => c.query("select public.clear_cloud_sync_snapshot() as r"));
    assert.deepEqual(cleared.rows[0].r, { cleared: false });
    assert.equal(
      await failureOf(() =>
        asUser(b, (c) => c.query("select public.publish_cloud_sync_snapshot($1, $2, $3)", [hash(1), hash(2), path]))
      ),
      "P0001",
    );
    await admin.query("update profiles set avatar_path = $1 || '/me.png' where id = $1", [a]);
    const avatar = await asUser(b, (c) => c.query("select public.clear_my_cloud_avatar($1) as r", [`${a}/me.png`]));
    assert.deepEqual(avatar.rows[0].r, { cleared: false });
    await asUser(
      b,
      (c) => c.query("select public.update_my_profile('B'), public.save_my_contact('+249912345678', false, true)"),
    );
    const profileA = (await admin.query("select * from profiles where id = $1", [a])).rows[0];
    assert.equal(profileA.display_name, null);
    assert.equal(profileA.whatsapp, null);
    assert.equal(profileA.avatar_path, `${a}/me.png`);
    assert.equal((await admin.query("select 1 from cloud_sync_state where user_id = $1", [a])).rowCount, 1);
  });

  await asUser(
    a,
    (c) =>
      c.query("insert into storage.objects (bucket_id, name) values ('profile-avatars', $1 || '/avatar.png')", [a]),
  );
  for (
    const { bucket, folder } of [{ bucket: "user-backups", folder: `${a}/sync` }, {
      bucket: "profile-avatars",
      folder: a,
    }]
  ) {
    await t.step(
      `${bucket}: another user's objects are invisible, and cannot be changed, removed or planted`,
      async () => {
        const scope = [bucket, `${folder}/%`];
        const seen = await asUser(
          b,
          (c) => c.query("select 1 from storage.objects where bucket_id = $1 and name like $2", scope),
        );
        const changed = await asUser(
          b,
          (c) => c.query("update storage.objects set metadata = '{}' where bucket_id = $1 and name like $2", scope),
        );
        const removed = await asUser(
          b,
          (c) => c.query("delete from storage.objects where bucket_id = $1 and name like $2", scope),
        );
        assert.deepEqual([seen.rowCount, changed.rowCount, removed.rowCount], [0, 0, 0]);
        const planted = await failureOf(() =>
          asUser(
            b,
            (c) =>
              c.query("insert into storage.objects (bucket_id, name) values ($1, $2)", [bucket, `${folder}/planted`]),
          )
        );
        assert.equal(planted, "42501");
        const kept = await admin.query("select 1 from storage.objects where bucket_id = $1 and name like $2", scope);
        assert.equal(kept.rowCount, 1);
      },
    );
  }
});

Deno.test("storage buckets", async (t) => {
  const a = await newUser(admin, "uploader");
  const cases = [
    { name: "own snapshot folder", bucket: "user-backups", key: `${a}/sync/s.json.gz`, result: "ok" },
    { name: "own folder outside sync", bucket: "user-backups", key: `${a}/other/s.json.gz`, result: "42501" },
    { name: "own root", bucket: "user-backups", key: `${a}.json.gz`, result: "42501" },
    { name: "own picture", bucket: "profile-avatars", key: `${a}/avatar.png`, result: "ok" },
    { name: "picture of nobody", bucket: "profile-avatars", key: "someone/avatar.png", result: "42501" },
  ];
  for (const { name, bucket, key, result } of cases) {
    await t.step(`insert into ${name}: ${result}`, async () => {
      const outcome = await failureOf(() =>
        asUser(
          a,
          (c) =>
            c.query("insert into storage.objects (bucket_id, name, owner_id) values ($1, $2, $3)", [bucket, key, a]),
        )
      );
      assert.equal(outcome, result === "ok" ? "no error" : result);
    });
  }
  await t.step("an object is never overwritten", async () => {
    assert.equal(
      await failureOf(() =>
        asUser(
          a,
          (c) =>
            c.query("insert into storage.objects (bucket_id, name) values ('user-backups', $1)", [
              `${a}/sync/s.json.gz`,
            ]),
        )
      ),
      "23505",
    );
    const updated = await asUser(
      a,
      (c) => c.query("update storage.objects set metadata = '{}' where name = $1", [`${a}/sync/s.json.gz`]),
    );
    assert.equal(updated.rowCount, 0);
  });
});

Deno.test("what anon reaches", async (t) => {
  await t.step("the public settings row, and nothing else", async () => {
    const settings = await db.asCaller(anonClaims, (c) => c.query("select id, download_url from app_public_settings"));
    assert.equal(settings.rowCount, 1);
    for (
      const table of [
        "profiles",
        "cloud_sync_state",
        "app_announcements",
        "user_announcement_reads",
        "customer_push_tokens",
        "app_popup_deliveries",
      ]
    ) {
      assert.equal(
        await failureOf(() => db.asCaller(anonClaims, (c) => c.query(`select * from ${table}`))),
        "42501",
        table,
      );
    }
    const objects = await db.asCaller(anonClaims, (c) => c.query("select 1 from storage.objects"));
    assert.equal(objects.rowCount, 0);
  });
  await t.step("no procedure", async () => {
    for (
      const call of [
        "publish_cloud_sync_snapshot(null, null, null)",
        "clear_cloud_sync_snapshot()",
        "set_automatic_cloud_sync_enabled(true)",
        "update_my_profile('x', null)",
        "clear_my_cloud_avatar('x')",
        "consume_app_popup()",
        "save_my_contact(null, false, false)",
        "ai_status()",
        "ai_begin_request()",
      ]
    ) {
      assert.equal(
        await failureOf(() => db.asCaller(anonClaims, (c) => c.query(`select public.${call}`))),
        "42501",
        call,
      );
    }
  });
});

Deno.test("users read announcements and settings and never write them", async (t) => {
  const u = await newUser(admin, "reader");
  await admin.query("delete from app_announcements");
  await admin.query(`insert into app_announcements (title, active, show_as_popup, starts_at, ends_at) values
    ('current', true, false, null, null), ('inactive', false, false, null, null),
    ('popup', true, true, null, null), ('future', true, false, now() + interval '1 day', null),
    ('ended', true, false, null, now() - interval '1 day')`);
  await t.step("only current announcements that are not popups are listed", async () => {
    const { rows } = await asUser(u, (c) => c.query("select title from app_announcements"));
    assert.deepEqual(rows.map((r) => r.title), ["current"]);
  });
  for (
    const sql of [
      "insert into app_announcements (title) values ('mine')",
      "update app_announcements set title = 'changed'",
      "delete from app_announcements",
      "update app_public_settings set download_url = 'https://evil.example'",
      "insert into app_popup_deliveries select $1, id from app_announcements",
    ]
  ) {
    await t.step(`refused: ${sql}`, async () => {
      assert.equal(await failureOf(() => asUser(u, (c) => c.query(sql, sql.includes("$1") ? [u] : []))), "42501");
    });
  }
});

Deno.test("realtime publishes the announcements and the sync state, and no table whose key names a user", async () => {
  const { rows } = await admin.query(
    `select tablename from pg_publication_tables where pubname = 'supabase_realtime' order by tablename`,
  );
  // The desktop notifications learn of new announcements from this table's changes.
  assert.deepEqual(rows.map((r) => r.tablename), ["app_announcements", "cloud_sync_state"]);
  // A delete reaches every subscriber of the table with the old row's key alone: a key holding a
  // user id (as the read marks' has) would tell everyone whose row went.
  const { rows: keys } = await admin.query(
    `select p.tablename, a.attname from pg_publication_tables p
       join pg_class c on c.relname = p.tablename
       join pg_namespace n on n.oid = c.relnamespace and n.nspname = p.schemaname
       join pg_index i on i.indrelid = c.oid and i.indisprimary
       join pg_attribute a on a.attrelid = c.oid and a.attnum = any(i.indkey)
      where p.pubname = 'supabase_realtime' order by p.tablename`,
  );
  assert.deepEqual(keys.map((k) => `${k.tablename}.${k.attname}`), ["app_announcements.id", "cloud_sync_state.id"]);
});

Deno.test("publish refuses what it must not store", async (t) => {
  const u = await newUser(admin, "publisher");
  const other = await newUser(admin, "bystander");
  const path = await addSnapshotObject(db, u);
  const foreign = await addSnapshotObject(db, other);
  const publish = (hashText: string, objectPath: string) =>
    asUser(u, (c) => c.query("select public.publish_cloud_sync_snapshot(null, $1, $2) as r", [hashText, objectPath]));
  const cases = [
    { name: "a malformed hash", hash: "abc", path, refusal: "invalid_hash" },
    { name: "another user's file", hash: hash(1), path: foreign, refusal: "invalid_object_path" },
    { name: "a file outside sync/", hash: hash(1), path: `${u}/other.json.gz`, refusal: "invalid_object_path" },
    {
      name: "a file that was never uploaded",
      hash: hash(1),
      path: `${u}/sync/${crypto.randomUUID()}.json.gz`,
      refusal: "snapshot_object_missing",
    },
  ];
  for (const c of cases) {
    await t.step(c.name, async () => {
      assert.equal((await publish(c.hash, c.path).catch((e) => e)).message, c.refusal);
    });
  }
  await t.step("automatic sync switched off, then on again", async () => {
    const off = await asUser(u, (c) => c.query("select public.set_automatic_cloud_sync_enabled(false) as r"));
    assert.deepEqual(off.rows[0].r, { updated: true });
    assert.equal((await publish(hash(1), path).catch((e) => e)).message, "automatic_sync_disabled");
    await asUser(u, (c) => c.query("select public.set_automatic_cloud_sync_enabled(true)"));
    assert.equal((await publish(hash(1), path)).rows[0].r.published, true);
  });
});

Deno.test("object paths are checked whole, not by how they begin", async (t) => {
  const u = await newUser(admin, "paths");
  const other = await newUser(admin, "paths-other");
  const id = crypto.randomUUID();
  const snapshot = `${u}/sync/${id}.json.gz`;

  // The object exists (put there with the service's rights), so only the path's form refuses.
  const snapshotPaths: { path: string; accepted: boolean }[] = [
    { path: `${u}/sync/../../${other}/sync/${id}.json.gz`, accepted: false },
    { path: `${u}/sync/./${id}.json.gz`, accepted: false },
    { path: `${u}/sync//${id}.json.gz`, accepted: false },
    { path: `${u}/sync/sub/${id}.json.gz`, accepted: false },
    { path: `${u}/sync/${id.toUpperCase()}.json.gz`, accepted: false },
    { path: `${u}/sync/${id}.json.gz/..`, accepted: false },
    { path: `${u}/sync/${id}.json.gz\n`, accepted: false },
    { path: `${u}/sync/${id}.json`, accepted: false },
    { path: `${u}/sync/latest.json.gz`, accepted: false },
    { path: `${other}/sync/${id}.json.gz`, accepted: false },
    { path: snapshot, accepted: true },
  ];
  for (const { path, accepted } of snapshotPaths) {
    await t.step(`publish ${JSON.stringify(path.replaceAll(u, "<uid>").replaceAll(other, "<other>"))}`, async () => {
      await admin.query("insert into storage.objects (bucket_id, name) values ('user-backups', $1)", [path]);
      const outcome = await asUser(
        u,
        (c) => c.query("select public.publish_cloud_sync_snapshot(null, $1, $2) as r", [hash(7), path]),
      ).then((r) => r.rows[0].r.published, (e) => e.message);
      assert.equal(outcome, accepted ? true : "invalid_object_path");
    });
  }

  const avatarPaths: { path: string; accepted: boolean }[] = [
    { path: `${u}/avatar.png`, accepted: true },
    { path: `${u}/me.png`, accepted: true },
    { path: `${u}/2026/avatar.webp`, accepted: true },
    { path: `${u}/../${other}/avatar.png`, accepted: false },
    { path: `${u}/./avatar.png`, accepted: false },
    { path: `${u}//avatar.png`, accepted: false },
    { path: `${u}/`, accepted: false },
    { path: `${u}/..`, accepted: false },
    { path: `${u}/a/../..`, accepted: false },
    { path: `${u}`, accepted: false },
    { path: "someone-else/a.png", accepted: false },
  ];
  for (const { path, accepted } of avatarPaths) {
    await t.step(`avatar ${JSON.stringify(path.replaceAll(u, "<uid>").replaceAll(other, "<other>"))}`, async () => {
      const outcome = await asUser(
        u,
        (c) => c.query("select public.update_my_profile(null, $1) as r", [path]),
      ).then((r) => r.rows[0].r.avatar_path, (e) => e.message);
      assert.equal(outcome, accepted ? path : "invalid_avatar_path");
    });
  }

  const objectNames: { bucket: string; name: string; accepted: boolean }[] = [
    { bucket: "user-backups", name: `${u}/sync/${crypto.randomUUID()}.json.gz`, accepted: true },
    { bucket: "user-backups", name: `${u}/sync/snapshot 1 (copy).gz`, accepted: true },
    { bucket: "user-backups", name: `${u}/sync/../../${other}/sync/x.json.gz`, accepted: false },
    { bucket: "user-backups", name: `${u}/sync/./x.json.gz`, accepted: false },
    { bucket: "user-backups", name: `${u}/sync//x.json.gz`, accepted: false },
    { bucket: "user-backups", name: `${u}/sync/x/..`, accepted: false },
    { bucket: "profile-avatars", name: `${u}/avatar-${crypto.randomUUID()}.png`, accepted: true },
    { bucket: "profile-avatars", name: `${u}/../${other}/avatar.png`, accepted: false },
    { bucket: "profile-avatars", name: `${u}/./avatar.png`, accepted: false },
    { bucket: "profile-avatars", name: `${u}//avatar.png`, accepted: false },
  ];
  for (const { bucket, name, accepted } of objectNames) {
    const shown = name.replaceAll(u, "<uid>").replaceAll(other, "<other>");
    await t.step(`${bucket} object ${JSON.stringify(shown)}`, async () => {
      const outcome = await failureOf(() =>
        asUser(u, (c) => c.query("insert into storage.objects (bucket_id, name) values ($1, $2)", [bucket, name]))
      );
      assert.equal(outcome, accepted ? "no error" : "42501");
    });
  }
});

Deno.test("publish is a compare-and-set under 20 concurrent callers", async (t) => {
  const u = await newUser(admin, "racer");
  const paths = await Promise.all(Array.from({ length: 21 }, () => addSnapshotObject(db, u)));
  const race = (expected: string | null, offset: number) =>
    Promise.all(
      Array.from({ length: 20 }, (_, i) =>
        asUser(u, (c) =>
          c.query("select public.publish_cloud_sync_snapshot($1, $2, $3) as r", [expected, hash(offset + i), paths[i]]))
          .then((r) =>
            r.rows[0].r
          )),
    );

  for (
    const { name, expected, offset } of [
      { name: "first snapshot (no row yet)", expected: null, offset: 100 },
      { name: "next snapshot (same expected hash)", expected: "winner", offset: 200 },
    ]
  ) {
    await t.step(name, async () => {
      const stored = (await admin.query("select content_hash from cloud_sync_state where user_id = $1", [u])).rows[0];
      const results = await race(expected === "winner" ? stored.content_hash : null, offset);
      const winners = results.filter((r) => r.published);
      assert.equal(winners.length, 1);
      const row = (await admin.query("select content_hash from cloud_sync_state where user_id = $1", [u])).rows[0];
      assert.equal(row.content_hash, winners[0].content_hash);
      for (const loser of results.filter((r) => !r.published)) assert.equal(loser.content_hash, row.content_hash);
    });
  }
  await t.step("a stale expected hash never publishes", async () => {
    const stored = (await admin.query("select content_hash from cloud_sync_state where user_id = $1", [u])).rows[0];
    const results = await race(hash(100), 300);
    assert.equal(results.length, 20);
    for (const result of results) {
      assert.deepEqual(result, { ...result, published: false, content_hash: stored.content_hash });
    }
    const row = (await admin.query("select content_hash from cloud_sync_state where user_id = $1", [u])).rows[0];
    assert.equal(row.content_hash, stored.content_hash);
  });
});

Deno.test("consume_app_popup hands each popup to each user once, also under concurrency", async () => {
  await admin.query("delete from app_announcements");
  await admin.query(`insert into app_announcements (title, body, show_as_popup, created_at)
    select 'popup ' || n, 'b', true, now() - (n || ' minutes')::interval from generate_series(1, 3) n`);
  const users = [await newUser(admin, "popup-a"), await newUser(admin, "popup-b")];
  for (const u of users) {
    const results = await Promise.all(
      Array.from(
        { length: 20 },
        () => asUser(u, (c) => c.query("select public.consume_app_popup() as r")).then((r) => r.rows[0].r),
      ),
    );
    const handed = results.filter((r) => r !== null).map((r) => r.title).sort();
    assert.deepEqual(handed, ["popup 1", "popup 2", "popup 3"]);
  }
});

Deno.test("ai_status answers signed-in users with the switch", async () => {
  const u = await newUser(admin, "ai");
  for (const enabled of [false, true]) {
    await admin.query("update app_public_settings set ai_enabled = $1", [enabled]);
    const { rows } = await asUser(u, (c) => c.query("select public.ai_status() as r"));
    assert.deepEqual(rows[0].r, { enabled });
  }
});

Deno.test("the database lets in only those who know its passwords", async (t) => {
  for (const [role, address] of [["postgres", state.adminDatabaseUrl], ["authenticator", state.databaseUrl]]) {
    const url = new URL(address);
    await t.step(`${role}: refused without a password`, async () => {
      url.password = "";
      const client = new pg.Client({ connectionString: url.href });
      await assert.rejects(client.connect());
      await client.end().catch(() => {});
    });
    await t.step(`${role}: refused with a wrong password`, async () => {
      url.password = "wrong-password";
      const client = new pg.Client({ connectionString: url.href });
      assert.equal(await failureOf(() => client.connect()), "28P01");
      await client.end().catch(() => {});
    });
  }
  await t.step("every rule of pg_hba.conf asks for scram-sha-256", async () => {
    const { rows } = await admin.query("select distinct auth_method from pg_hba_file_rules");
    assert.deepEqual(rows.map((r) => r.auth_method), ["scram-sha-256"]);
  });
  await t.step("the state file, which holds the passwords, is this account's only", async () => {
    const info = await Deno.stat(Deno.env.get("VARNELO_STANDIN_STATE")!);
    assert.equal(info.mode! & 0o077, 0);
  });
});

globalThis.addEventListener("unload", () => db.end());

Deno.test("the assistant's request window", async (t) => {
  const begin = (id: string) =>
    asUser(id, (c) => c.query("select public.ai_begin_request() as r")).then(({ rows }) => rows[0].r);
  const { rows: [{ n, enabled }] } = await admin.query(
    "select private.ai_requests_per_window() as n, ai_enabled as enabled from app_public_settings",
  );
  const used = async (id: string) =>
    Number((await admin.query("select count(*) from private.ai_requests where user_id = $1", [id])).rows[0].count);
  try {
    await t.step("switched off: not admitted, and no slot is taken", async () => {
      await admin.query("update app_public_settings set ai_enabled = false");
      const u = await newUser(admin, "ai-off");
      assert.deepEqual(await begin(u), { enabled: false, admitted: false });
      assert.equal(await used(u), 0);
    });
    await admin.query("update app_public_settings set ai_enabled = true");
    await t.step("maintenance switches it off too", async () => {
      await admin.query("update app_public_settings set maintenance_enabled = true");
      try {
        assert.deepEqual(await begin(await newUser(admin, "ai-maintenance")), { enabled: false, admitted: false });
      } finally {
        await admin.query("update app_public_settings set maintenance_enabled = false");
      }
    });
    await t.step("a window's worth of requests, then none; other users keep theirs", async () => {
      const u = await newUser(admin, "ai-full");
      const other = await newUser(admin, "ai-other");
      for (let i = 0; i < n; i++) assert.deepEqual(await begin(u), { enabled: true, admitted: true });
      assert.deepEqual(await begin(u), { enabled: true, admitted: false });
      assert.equal(await used(u), n);
      assert.deepEqual(await begin(other), { enabled: true, admitted: true });
    });
    await t.step("requests older than the window count no more", async () => {
      const u = await newUser(admin, "ai-old");
      await admin.query(
        `insert into private.ai_requests (user_id, requested_at)
         select $1, clock_timestamp() - private.ai_request_window() - interval '1 second' from generate_series(1, $2)`,
        [u, n],
      );
      assert.deepEqual(await begin(u), { enabled: true, admitted: true });
      assert.equal(await used(u), 1);
    });
    await t.step("parallel requests of one user take no more than the window has", async () => {
      const u = await newUser(admin, "ai-parallel");
      const answers = await Promise.all(Array.from({ length: n + 8 }, () => begin(u)));
      assert.equal(answers.filter((a) => a.admitted).length, n);
      assert.equal(await used(u), n);
    });
    await t.step("only signed-in users may call it", async () => {
      const { rows: [may] } = await admin.query(
        `select has_function_privilege('anon', 'public.ai_begin_request()', 'execute') as anon,
                has_function_privilege('authenticated', 'public.ai_begin_request()', 'execute') as users`,
      );
      assert.deepEqual(may, { anon: false, users: true });
    });
    await t.step("users neither read nor write the window's rows", async () => {
      const u = await newUser(admin, "ai-peek");
      for (
        const sql of [
          "select * from private.ai_requests",
          "insert into private.ai_requests (user_id) values ($1)",
          "delete from private.ai_requests where user_id = $1",
        ]
      ) {
        assert.equal(
          await failureOf(() => asUser(u, (c) => c.query(sql, sql.includes("$1") ? [u] : []))),
          "42501",
          sql,
        );
      }
    });
    await t.step("a deleted user's rows go with it", async () => {
      const u = await newUser(admin, "ai-gone");
      await begin(u);
      await admin.query("delete from auth.users where id = $1", [u]);
      assert.equal(await used(u), 0);
    });
  } finally {
    await admin.query("update app_public_settings set ai_enabled = $1", [enabled]);
  }
});
