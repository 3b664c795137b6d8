// The function ai-assistant as the program reaches it through the stand-in: signed in or not,
// the assistant switched on or off, the lengths of a command and a recording, and the caller's
// request window, with the rules answering.
import assert from "node:assert/strict";
import { base64, wav } from "../../supabase/functions/tests/fake_services.ts";
import { openDatabase, signedInUser, state } from "./support.ts";

const db = openDatabase();
const admin = db.admin;
const address = `${state.url}/functions/v1/ai-assistant`;
const context = { notebooks: [], customers: [], currencies: ["SDG", "USD"], default_currency: "SDG" };
const command = { mode: "general", text: "سجّل لإبراهيم 250 ألف دين علينا", context };

function call(body: unknown, bearer: string | null) {
  const headers: Record<string, string> = { apikey: state.publishableKey, "content-type": "application/json" };
  if (bearer) headers.authorization = `Bearer ${bearer}`;
  return fetch(address, { method: "POST", headers, body: JSON.stringify(body) });
}

async function answer(response: Response) {
  return { status: response.status, body: await response.json() };
}

const setEnabled = (on: boolean) => admin.query("update app_public_settings set ai_enabled = $1", [on]);
const { rows: [before] } = await admin.query("select ai_enabled from app_public_settings");
await setEnabled(true);

Deno.test("a signed-in user's command is answered in the reply format", async () => {
  const user = await signedInUser("assistant");
  assert.deepEqual(await answer(await call(command, user.accessToken)), {
    status: 200,
    body: {
      reply: "جهّزت الحركة، راجعها ثم أكّد الحفظ.",
      actions: [{ type: "add_movement", customer: "إبراهيم", amount: 250000, currency: "SDG", direction: "we_owe" }],
    },
  });
});

Deno.test("a question asked back, answered by one of its options with the open question sent back", async () => {
  const user = await signedInUser("chips");
  const first = { ...command, text: "سجّل لإبراهيم 250 ألف" };
  const asked = await answer(await call(first, user.accessToken));
  assert.equal(asked.status, 200);
  assert.deepEqual(asked.body.actions, []);
  assert.deepEqual(asked.body.options, ["دين لنا", "دين علينا"]);
  const chip = {
    ...command,
    text: asked.body.options[1],
    previous: { command: first.text, question: asked.body.question },
  };
  const answered = await answer(await call(chip, user.accessToken));
  assert.deepEqual(answered.body.actions, [
    { type: "add_movement", customer: "إبراهيم", amount: 250000, currency: "SDG", direction: "we_owe" },
  ]);
});

Deno.test("signed out: no token, the publishable key as token", async (t) => {
  for (const [name, bearer] of Object.entries({ "no token": null, "the publishable key": state.publishableKey })) {
    await t.step(name, async () => {
      assert.deepEqual(await answer(await call(command, bearer)), { status: 401, body: { error: "signed_out" } });
    });
  }
  await t.step("a token the platform did not sign is refused before the function", async () => {
    const response = await call(command, "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln");
    assert.equal(response.status, 401);
    await response.body?.cancel();
  });
});

Deno.test("the assistant switched off, and on again", async () => {
  const user = await signedInUser("switched");
  await setEnabled(false);
  try {
    assert.deepEqual(await answer(await call(command, user.accessToken)), {
      status: 403,
      body: { error: "ai_disabled" },
    });
  } finally {
    await setEnabled(true);
  }
  assert.equal((await call(command, user.accessToken).then(answer)).status, 200);
});

Deno.test("lengths: 600 characters and 25 s pass, more is refused", async (t) => {
  const user = await signedInUser("lengths");
  const cases = [
    {
      name: "601 characters",
      body: { ...command, text: "س".repeat(601) },
      status: 413,
      error: "text_too_long",
      field: "text",
    },
    { name: "600 characters", body: { ...command, text: "س".repeat(600) }, status: 200 },
    {
      name: "a recording of 27 s",
      body: { ...command, text: "", audio_base64: base64(wav(27)), audio_mime: "audio/wav" },
      status: 413,
      error: "audio_too_long",
      field: "audio_base64",
    },
    // Passes the length; the stand-in's rules have no transcription to hear it with.
    {
      name: "a recording of 25 s",
      body: { ...command, text: "", audio_base64: base64(wav(25)), audio_mime: "audio/wav" },
      status: 503,
      error: "ai_not_configured",
    },
  ];
  for (const c of cases) {
    await t.step(c.name, async () => {
      const { status, body } = await answer(await call(c.body, user.accessToken));
      assert.equal(status, c.status);
      assert.equal(body.error, c.error);
      assert.equal(body.field, c.field);
    });
  }
});

Deno.test("a full request window is busy for that user only", async () => {
  const busy = await signedInUser("busy");
  const other = await signedInUser("bystander");
  const { rows: [{ n }] } = await admin.query("select private.ai_requests_per_window() as n");
  await admin.query(
    "insert into private.ai_requests (user_id) select $1 from generate_series(1, $2)",
    [busy.id, n - 1],
  );
  assert.equal((await call(command, busy.accessToken).then(answer)).status, 200, "the last slot");
  assert.deepEqual(await answer(await call(command, busy.accessToken)), { status: 429, body: { error: "ai_busy" } });
  assert.equal((await call(command, other.accessToken).then(answer)).status, 200);
});

Deno.test({
  name: "restore the switch",
  fn: async () => {
    await setEnabled(before.ai_enabled);
    await db.end();
  },
  sanitizeResources: false,
});
