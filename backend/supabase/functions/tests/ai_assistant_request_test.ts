// The program's request, checked field by field before any work: what is refused, with which
// code and naming which field, and the lengths of a command and of a recording.
import assert from "node:assert/strict";
import { AssistantError } from "../ai-assistant/errors.ts";
import { flacSeconds, wavSeconds } from "../ai-assistant/limits.ts";
import { parseRequest } from "../ai-assistant/request.ts";
import { base64, wav } from "./fake_services.ts";

const valid = { mode: "general", text: "كم صافي حساباتنا؟", context: {} };

/** A FLAC stream's STREAMINFO stating this many samples at this rate. */
function flac(samples: number, rate = 16000): Uint8Array {
  const bytes = new Uint8Array(8 + 34);
  bytes.set([0x66, 0x4c, 0x61, 0x43, 0x80, 0, 0, 34]); // "fLaC", last block, STREAMINFO of 34 bytes
  const info = 8 + 10;
  bytes[info] = rate >> 12;
  bytes[info + 1] = (rate >> 4) & 0xff;
  bytes[info + 2] = ((rate & 0x0f) << 4) | (0 << 1); // one channel
  bytes[info + 3] = (15 << 4) | Math.floor(samples / 2 ** 32); // 16 bits a sample
  new DataView(bytes.buffer).setUint32(info + 4, samples % 2 ** 32);
  return bytes;
}

const refusals: { name: string; body: unknown; code: string; field: string }[] = [
  { name: "a body that is a list", body: [valid], code: "bad_request", field: "body" },
  { name: "an unknown mode", body: { ...valid, mode: "admin" }, code: "bad_request", field: "mode" },
  { name: "no text", body: { mode: "general", context: {} }, code: "bad_request", field: "text" },
  { name: "a text that is a number", body: { ...valid, text: 5 }, code: "bad_request", field: "text" },
  { name: "601 characters", body: { ...valid, text: "س".repeat(601) }, code: "text_too_long", field: "text" },
  { name: "empty text and no recording", body: { ...valid, text: "   " }, code: "bad_request", field: "text" },
  { name: "no context", body: { mode: "general", text: "x" }, code: "bad_request", field: "context" },
  {
    name: "customers that are not a list",
    body: { ...valid, context: { customers: "محمد" } },
    code: "bad_request",
    field: "context.customers",
  },
  {
    name: "more customers than the program sends",
    body: { ...valid, context: { customers: Array(301).fill("م") } },
    code: "bad_request",
    field: "context.customers",
  },
  {
    name: "a customer that is not a text",
    body: { ...valid, context: { customers: ["a", "b", {}] } },
    code: "bad_request",
    field: "context.customers[2]",
  },
  {
    name: "a current page that is not whole",
    body: { ...valid, context: { current_page: 1.5 } },
    code: "bad_request",
    field: "context.current_page",
  },
  {
    name: "a row number outside the page",
    body: { ...valid, context: { rows_on_current_page: [{ row: 23, name: "x", quantity: 1, unit_price: 1 }] } },
    code: "bad_request",
    field: "context.rows_on_current_page[0].row",
  },
  {
    name: "a quantity that is text",
    body: { ...valid, context: { rows_on_current_page: [{ row: 1, name: "x", quantity: "1", unit_price: 1 }] } },
    code: "bad_request",
    field: "context.rows_on_current_page[0].quantity",
  },
  {
    name: "a previous question without its command",
    body: { ...valid, previous: { question: "؟" } },
    code: "bad_request",
    field: "previous.command",
  },
  {
    name: "a recording of another type",
    body: { ...valid, audio_base64: base64(wav(1)), audio_mime: "audio/mpeg" },
    code: "bad_request",
    field: "audio_mime",
  },
  {
    name: "a recording that is not Base64",
    body: { ...valid, audio_base64: "%%%", audio_mime: "audio/wav" },
    code: "bad_request",
    field: "audio_base64",
  },
  {
    name: "a recording that is no WAV",
    body: { ...valid, audio_base64: base64(new TextEncoder().encode("not a recording")), audio_mime: "audio/wav" },
    code: "voice_not_understood",
    field: "audio_base64",
  },
  {
    name: "27 s of WAV",
    body: { ...valid, audio_base64: base64(wav(27)), audio_mime: "audio/wav" },
    code: "audio_too_long",
    field: "audio_base64",
  },
  {
    name: "30 s of FLAC",
    body: { ...valid, audio_base64: base64(flac(30 * 16000)), audio_mime: "audio/flac" },
    code: "audio_too_long",
    field: "audio_base64",
  },
  {
    name: "a recording beyond the size bound",
    body: { ...valid, audio_base64: "A".repeat(5_000_000), audio_mime: "audio/wav" },
    code: "audio_too_long",
    field: "audio_base64",
  },
];

for (const c of refusals) {
  Deno.test(`refused: ${c.name}`, () => {
    assert.throws(() => parseRequest(c.body), (error: unknown) => {
      assert.ok(error instanceof AssistantError);
      assert.equal(error.code, c.code);
      assert.equal(error.field, c.field);
      assert.ok(error.message.startsWith(`${c.field}:`), error.message);
      return true;
    });
  });
}

const accepted: { name: string; body: Record<string, unknown> }[] = [
  { name: "600 characters", body: { ...valid, text: "س".repeat(600) } },
  { name: "600 characters after trimming", body: { ...valid, text: `  ${"س".repeat(600)}\n` } },
  {
    name: "a voice turn without text",
    body: { ...valid, text: "", audio_base64: base64(wav(5)), audio_mime: "audio/wav" },
  },
  {
    name: "25 s and the recorder's last second",
    body: { ...valid, audio_base64: base64(wav(25.9)), audio_mime: "audio/wav" },
  },
  { name: "20 s of FLAC", body: { ...valid, audio_base64: base64(flac(20 * 16000)), audio_mime: "audio/flac" } },
  { name: "null where a field may be left out", body: { ...valid, previous: null, context: { customers: null } } },
];

for (const c of accepted) {
  Deno.test(`accepted: ${c.name}`, () => {
    const request = parseRequest(c.body);
    assert.equal(request.mode, "general");
  });
}

Deno.test("the context as the grammar reads it: names trimmed and cut, rows with their prices", () => {
  const request = parseRequest({
    mode: "notebook",
    text: "x",
    context: {
      notebook: "  المخزن ",
      current_page: 2,
      pages: [1, 2],
      rows_on_current_page: [{ row: 4, name: " زيت ", quantity: 2, unit_price: 125.5 }],
      customers: [" ".repeat(3) + "ن".repeat(200)],
    },
    previous: { command: " سجل ", question: " ؟ " },
  });
  assert.equal(request.context.notebook, "المخزن");
  assert.deepEqual(request.context.rows, [{ row: 4, name: "زيت", quantity: 2, unitPrice: 125.5 }]);
  assert.equal(request.context.customers[0], "ن".repeat(120));
  assert.deepEqual(request.previous, { command: "سجل", question: "؟" });
});

Deno.test("a recording's seconds from its header", async (t) => {
  await t.step("WAV", () => assert.equal(wavSeconds(wav(12, 16000)), 12));
  await t.step("WAV whose recorder left the data size unset", () => {
    const bytes = wav(4, 1000);
    new DataView(bytes.buffer).setUint32(40, 0, true);
    assert.equal(wavSeconds(bytes), 4);
  });
  await t.step("WAV with a declared size beyond its bytes", () => {
    const bytes = wav(4, 1000);
    new DataView(bytes.buffer).setUint32(40, 0xffffffff, true);
    assert.equal(wavSeconds(bytes), 4);
  });
  await t.step("FLAC", () => assert.equal(flacSeconds(flac(16000 * 7)), 7));
  await t.step(
    "FLAC beyond 32 bits of samples",
    () => assert.equal(flacSeconds(flac(2 ** 33, 48000)), 2 ** 33 / 48000),
  );
  await t.step("not a recording", () => {
    assert.equal(wavSeconds(new Uint8Array(50)), null);
    assert.equal(flacSeconds(new Uint8Array(50)), null);
  });
});
