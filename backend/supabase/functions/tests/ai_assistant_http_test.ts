// The function with an outside OpenAI-compatible API, played by a local server: what is sent to
// it, what of its answers reaches the program, and what happens when it fails.
import assert from "node:assert/strict";
import { replySchema } from "../ai-assistant/schema.ts";
import {
  apiKey,
  base64,
  completion,
  FakeServices,
  functionWith,
  generalContext,
  openAiSecrets,
  post,
  userToken,
  wav,
} from "./fake_services.ts";

const services = new FakeServices();
const assistant = functionWith(services, openAiSecrets(services));
const turn = (text: string, extra: Record<string, unknown> = {}) =>
  assistant(post({ mode: "general", text, context: generalContext, ...extra }));

// What the function writes to its log while a test runs, to show that no secret is in it.
const logged: string[] = [];
for (const level of ["log", "warn", "error", "info", "debug"] as const) {
  console[level] = (...args: unknown[]) => void logged.push(args.map(String).join(" "));
}

Deno.test("the chat request: model, key, strict schema of the vocabulary, the turn as the user message", async () => {
  services.chat = { body: completion({ reply: "تم", question: null, options: [], actions: [] }) };
  const previous = { command: "سجل لمحمد 700", question: "هل هو دين لنا؟" };
  const response = await turn("نعم", { previous });
  assert.equal(response.status, 200);
  const seen = services.last("/v1/chat/completions")!;
  assert.equal(seen.headers.get("authorization"), `Bearer ${apiKey}`);
  assert.equal(seen.headers.get("content-type"), "application/json");
  assert.equal(seen.json.model, "chat-model-1");
  assert.deepEqual(seen.json.response_format, {
    type: "json_schema",
    json_schema: { name: "assistant_reply", strict: true, schema: replySchema() },
  });
  const types = seen.json.response_format.json_schema.schema.properties.actions.items.anyOf
    .map((a: any) => a.properties.type.enum[0]);
  assert.deepEqual(types, [
    "add_items",
    "update_item",
    "delete_item",
    "add_movement",
    "create_notebook",
    "create_customer",
    "notebook_total",
    "customer_balance",
    "print_statement",
    "open_page",
    "change_theme",
  ]);
  assert.equal(seen.json.messages[0].role, "system");
  assert.equal(seen.json.messages[1].role, "user");
  assert.deepEqual(JSON.parse(seen.json.messages[1].content), {
    mode: "general",
    text: "نعم",
    context: { notebooks: ["يعقوب"], customers: ["محمد"], currencies: ["SDG", "USD"], default_currency: "SDG" },
    previous,
  });
});

Deno.test("an answer of the schema reaches the program as it is", async () => {
  const reply = {
    reply: "جهّزت الحركة.",
    question: null,
    options: [],
    actions: [{
      type: "add_movement",
      customer: "محمد",
      amount: 250000,
      currency: null,
      direction: "we_owe",
      description: null,
    }],
  };
  services.chat = { body: completion(reply) };
  const response = await turn("سجل لمحمد 250 ألف علينا");
  assert.deepEqual(await response.json(), {
    reply: "جهّزت الحركة.",
    actions: [{ type: "add_movement", customer: "محمد", amount: 250000, direction: "we_owe" }],
  });
});

Deno.test("what breaks the schema never passes: the action or its field is dropped, texts are cut", async (t) => {
  const ok = { type: "open_page", page: "settings" };
  const cases: { name: string; action: unknown; kept: unknown }[] = [
    { name: "an unknown type", action: { type: "drop_database" }, kept: null },
    { name: "no type", action: { page: "settings" }, kept: null },
    { name: "not an object", action: "open_page", kept: null },
    { name: "an unknown field", action: { ...ok, sql: "delete" }, kept: ok },
    {
      name: "new_phone, which only the program sets",
      action: { type: "create_customer", name: "م", new_phone: "1" },
      kept: { type: "create_customer", name: "م" },
    },
    { name: "a page the program has no link for", action: { type: "open_page", page: "../admin" }, kept: null },
    { name: "an amount beyond its bound", action: { type: "add_movement", amount: 1e13 }, kept: null },
    { name: "an amount as text", action: { type: "add_movement", amount: "250000" }, kept: null },
    {
      name: "a direction outside the two",
      action: { type: "add_movement", amount: 5, direction: "both" },
      kept: { type: "add_movement", amount: 5 },
    },
    { name: "a row outside 1..22", action: { type: "delete_item", row: 23 }, kept: null },
    { name: "a row that is not whole", action: { type: "delete_item", row: 2.5 }, kept: null },
    {
      name: "a page that is not a number",
      action: { type: "delete_item", row: 2, page: "2" },
      kept: { type: "delete_item", row: 2 },
    },
    { name: "dark mode as text", action: { type: "change_theme", dark_mode: "true" }, kept: null },
    {
      name: "items without a name, and prices beyond their bound",
      action: { type: "add_items", items: [{ quantity: 2 }, { name: "زيت", quantity: 2, unit_price: 2e9 }, 7] },
      kept: { type: "add_items", items: [{ name: "زيت", quantity: 2 }] },
    },
    { name: "an update that changes nothing", action: { type: "update_item", row: 3 }, kept: null },
    {
      name: "a name longer than its bound",
      action: { type: "create_customer", name: "ع".repeat(500) },
      kept: { type: "create_customer", name: "ع".repeat(120) },
    },
  ];
  for (const c of cases) {
    await t.step(c.name, async () => {
      services.chat = { body: completion({ reply: "سجّلت.", question: null, options: [], actions: [c.action] }) };
      const answer = await (await turn("أمر")).json();
      assert.deepEqual(answer.actions, c.kept === null ? [] : [c.kept]);
      // With nothing left, no words about what was dropped.
      if (c.kept === null) assert.equal(answer.reply, "لم أستطع تجهيز هذا الأمر. أعد صياغته بتفصيل أكثر.");
    });
  }
  await t.step("the reply, the question and its options", async () => {
    services.chat = {
      body: completion({
        reply: "ر".repeat(5000),
        question: "  أي عميل؟  ",
        options: [" محمد ", "", 5, null, "أحمد", "a", "b", "c", "d", "e"],
        actions: [],
        transcript: "ignored",
      }),
    };
    const answer = await (await turn("أمر")).json();
    assert.equal(answer.reply, "ر".repeat(1000));
    assert.equal(answer.question, "أي عميل؟");
    assert.deepEqual(answer.options, ["محمد", "أحمد", "a", "b", "c", "d"]);
  });
});

Deno.test("a failing API: the rules stand in when they understand the command, else the failure stands", async (t) => {
  const understood = "سجّل لإبراهيم 250 ألف دين علينا";
  const cases: { name: string; chat: { status?: number; body: unknown }; code: string }[] = [
    { name: "a server error", chat: { status: 500, body: { error: { message: "boom" } } }, code: "unavailable" },
    { name: "a refused key", chat: { status: 401, body: { error: { message: "bad key" } } }, code: "ai_key_invalid" },
    { name: "a forbidden key", chat: { status: 403, body: {} }, code: "ai_key_invalid" },
    { name: "its rate limit", chat: { status: 429, body: {} }, code: "ai_busy" },
    { name: "a body that is not JSON", chat: { body: "<html>gateway</html>" }, code: "unavailable" },
    { name: "no choices", chat: { body: { id: "x" } }, code: "unavailable" },
    { name: "content that is not JSON", chat: { body: completion("sure! here it is") }, code: "unavailable" },
    { name: "content that is a list", chat: { body: completion([{ type: "open_page" }]) }, code: "unavailable" },
    {
      name: "an answer cut off at its length",
      chat: { body: completion('{"reply":"', { finish_reason: "length" }) },
      code: "unavailable",
    },
    {
      name: "a refusal",
      chat: { body: { choices: [{ message: { content: null, refusal: "no" }, finish_reason: "stop" }] } },
      code: "unavailable",
    },
  ];
  for (const c of cases) {
    await t.step(`${c.name}: ${c.code}, or the rules' answer`, async () => {
      services.chat = c.chat;
      const failed = await turn("مرحبا");
      assert.equal(failed.status >= 400, true);
      assert.deepEqual(await failed.json(), { error: c.code });
      const answered = await (await turn(understood)).json();
      assert.deepEqual(answered.actions, [{
        type: "add_movement",
        customer: "إبراهيم",
        amount: 250000,
        currency: "SDG",
        direction: "we_owe",
      }]);
    });
  }
  await t.step("an API that cannot be reached", async () => {
    const closed = Deno.listen({ hostname: "127.0.0.1", port: 0 });
    const port = closed.addr.port;
    closed.close();
    const unreachable = functionWith(services, {
      ...openAiSecrets(services),
      AI_BASE_URL: `http://127.0.0.1:${port}/v1`,
    });
    const response = await unreachable(post({ mode: "general", text: "مرحبا", context: generalContext }));
    assert.deepEqual(await response.json(), { error: "unavailable" });
  });
});

Deno.test("a voice turn: the recording goes to the transcription endpoint, its text is the command", async (t) => {
  const audio = wav(3, 8000);
  await t.step("the request and the transcript", async () => {
    services.transcription = { body: { text: " كم صافي حساباتنا؟ " } };
    services.chat = { status: 500, body: {} };
    const response = await turn("", { audio_base64: base64(audio), audio_mime: "audio/wav" });
    const answer = await response.json();
    assert.equal(answer.transcript, "كم صافي حساباتنا؟");
    assert.deepEqual(answer.actions, [{ type: "customer_balance" }]);
    const seen = services.last("/v1/audio/transcriptions")!;
    assert.equal(seen.headers.get("authorization"), `Bearer ${apiKey}`);
    assert.equal(seen.form!.get("model"), "transcribe-model-1");
    assert.equal(seen.form!.get("language"), "ar");
    const file = seen.form!.get("file") as File;
    assert.equal(file.type, "audio/wav");
    assert.deepEqual(new Uint8Array(await file.arrayBuffer()), audio);
    assert.equal(JSON.parse(services.last("/v1/chat/completions")!.json.messages[1].content).text, "كم صافي حساباتنا؟");
  });
  await t.step("nothing heard", async () => {
    services.transcription = { body: { text: "  " } };
    const response = await turn("", { audio_base64: base64(audio), audio_mime: "audio/wav" });
    assert.equal(response.status, 422);
    assert.deepEqual(await response.json(), { error: "voice_not_understood" });
  });
  await t.step("a transcription that fails", async () => {
    services.transcription = { status: 401, body: {} };
    const response = await turn("", { audio_base64: base64(audio), audio_mime: "audio/wav" });
    assert.deepEqual(await response.json(), { error: "ai_key_invalid" });
  });
  await t.step("no transcription model", async () => {
    const secrets = openAiSecrets(services);
    delete secrets.AI_TRANSCRIPTION_MODEL;
    const deaf = functionWith(services, secrets);
    const response = await deaf(
      post({
        mode: "general",
        text: "",
        context: generalContext,
        audio_base64: base64(audio),
        audio_mime: "audio/wav",
      }),
    );
    assert.deepEqual(await response.json(), { error: "ai_not_configured" });
  });
});

Deno.test("secrets that configure no provider", async (t) => {
  const full = openAiSecrets(services);
  const cases: Record<string, Record<string, string>> = {
    "no provider": {},
    "an unknown provider": { ...full, AI_PROVIDER: "magic" },
    "no key": { ...full, AI_API_KEY: "" },
    "no address": { ...full, AI_BASE_URL: "" },
    "no chat model": { ...full, AI_CHAT_MODEL: " " },
    "an address that is not HTTP": { ...full, AI_BASE_URL: "file:///etc" },
  };
  for (const [name, secrets] of Object.entries(cases)) {
    await t.step(name, async () => {
      const response = await functionWith(services, secrets)(
        post({ mode: "general", text: "كم صافي حساباتنا؟", context: {} }),
      );
      assert.equal(response.status, 503);
      assert.deepEqual(await response.json(), { error: "ai_not_configured" });
    });
  }
  await t.step("the rules alone", async () => {
    const response = await functionWith(services, { AI_PROVIDER: "rules" })(
      post({ mode: "general", text: "كم صافي حساباتنا؟", context: {} }),
    );
    assert.deepEqual((await response.json()).actions, [{ type: "customer_balance" }]);
  });
});

Deno.test("admission: the caller's token goes to the backend, whose answer decides", async (t) => {
  services.chat = { body: completion({ reply: "", question: null, options: [], actions: [] }) };
  await t.step("the token and the key", async () => {
    services.admission = { body: { enabled: true, admitted: true } };
    await turn("مرحبا");
    const seen = services.last("/rest/v1/rpc/ai_begin_request")!;
    assert.equal(seen.headers.get("authorization"), `Bearer ${userToken}`);
    assert.equal(seen.headers.get("apikey"), "sb_publishable_x");
  });
  const cases: { name: string; admission: { status?: number; body: unknown }; status: number; code: string }[] = [
    {
      name: "switched off",
      admission: { body: { enabled: false, admitted: false } },
      status: 403,
      code: "ai_disabled",
    },
    {
      name: "the window is full",
      admission: { body: { enabled: true, admitted: false } },
      status: 429,
      code: "ai_busy",
    },
    {
      name: "a refused token",
      admission: { status: 401, body: { code: "PGRST301" } },
      status: 401,
      code: "signed_out",
    },
    { name: "a backend failure", admission: { status: 503, body: {} }, status: 502, code: "unavailable" },
    { name: "an answer that is not an object", admission: { body: "true" }, status: 502, code: "unavailable" },
  ];
  for (const c of cases) {
    await t.step(c.name, async () => {
      services.admission = c.admission;
      const before = services.seen.filter((s) => s.path === "/v1/chat/completions").length;
      const response = await turn("مرحبا");
      assert.equal(response.status, c.status);
      assert.deepEqual(await response.json(), { error: c.code });
      assert.equal(services.seen.filter((s) => s.path === "/v1/chat/completions").length, before, "no language work");
    });
  }
  services.admission = { body: { enabled: true, admitted: true } };
  for (
    const [name, authorization] of Object.entries({ "no token": null, "a platform key": "Bearer sb_publishable_x" })
  ) {
    await t.step(`${name}: signed_out before the backend is asked`, async () => {
      const before = services.seen.length;
      const headers: Record<string, string> = { "content-type": "application/json" };
      if (authorization) headers.authorization = authorization;
      const response = await assistant(
        new Request("http://function.test/", { method: "POST", headers, body: "{}" }),
      );
      assert.equal(response.status, 401);
      assert.deepEqual(await response.json(), { error: "signed_out" });
      assert.equal(services.seen.length, before);
    });
  }
});

Deno.test("the log holds neither the API key nor the caller's token", () => {
  assert.ok(logged.length > 0, "the failures above were logged");
  for (const line of logged) {
    assert.ok(!line.includes(apiKey), line);
    assert.ok(!line.includes(userToken), line);
  }
});

Deno.test({
  name: "stop the local server",
  fn: () => services.close(),
  sanitizeOps: false,
  sanitizeResources: false,
});
