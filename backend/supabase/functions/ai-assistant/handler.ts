// One turn of the assistant: the caller's token, the request's fields and lengths, the
// assistant's switch and the caller's request window, then the language work and the check of
// its answer against the action vocabulary.
import { admit, type Backend, userToken } from "./admission.ts";
import { type Env, type Setup, setupFrom } from "./config.ts";
import { AssistantError, badField } from "./errors.ts";
import { answerRules, understood } from "./providers/rules/index.ts";
import type { Command } from "./providers/types.ts";
import { type AssistantRequest, parseRequest } from "./request.ts";
import { checkReply, type Reply } from "./schema.ts";

const nothingUsable = "لم أستطع تجهيز هذا الأمر. أعد صياغته بتفصيل أكثر.";

// The largest body a request may have: a recording at its bound in Base64, and the context.
const maxBodyBytes = 5 * 1024 * 1024;

export interface Dependencies {
  env: Env;
  fetch?: typeof fetch;
}

export function createHandler(deps: Dependencies) {
  return async (request: Request): Promise<Response> => {
    try {
      return Response.json(await turn(request, deps));
    } catch (error) {
      if (error instanceof AssistantError) {
        if (!error.field) console.error(`ai-assistant: ${error.code}: ${error.message}`);
        return error.toResponse();
      }
      console.error("ai-assistant: unexpected failure:", error instanceof Error ? error.name : typeof error);
      return new AssistantError("unavailable").toResponse();
    }
  };
}

async function turn(request: Request, deps: Dependencies): Promise<Reply> {
  if (request.method !== "POST") throw badField("method", "only POST is served");
  const token = userToken(request);
  const body = parseRequest(await readJson(request));
  await admit(backendOf(request, deps.env), token, deps.fetch);
  const setup = setupFrom(deps.env, deps.fetch);
  if (!setup) throw new AssistantError("ai_not_configured", "no language provider is configured");
  const transcript = body.audio ? await transcribe(setup, body.audio) : null;
  const command: Command = {
    mode: body.mode,
    text: transcript ?? body.text,
    context: body.context,
    previous: body.previous,
  };
  const raw = await answer(setup, command);
  const reply = checkReply(raw);
  // Actions proposed and none of them usable: the provider's words would speak of what is not there.
  if (Array.isArray(raw.actions) && raw.actions.length && !reply.actions.length && !reply.question) {
    reply.reply = nothingUsable;
  }
  if (transcript) reply.transcript = transcript;
  return reply;
}

function backendOf(request: Request, env: Env): Backend {
  const url = env("SUPABASE_URL");
  if (!url) throw new AssistantError("unavailable", "SUPABASE_URL is not set");
  const apiKey = env("SUPABASE_ANON_KEY") ?? request.headers.get("apikey") ?? "";
  return { url: url.replace(/\/+$/, ""), apiKey };
}

async function readJson(request: Request): Promise<unknown> {
  const declared = Number(request.headers.get("content-length") ?? 0);
  if (declared > maxBodyBytes) throw badField("body", `more than ${maxBodyBytes} bytes`);
  const bytes = new Uint8Array(await request.arrayBuffer());
  if (bytes.length > maxBodyBytes) throw badField("body", `more than ${maxBodyBytes} bytes`);
  try {
    return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    throw badField("body", "not JSON");
  }
}

async function transcribe(setup: Setup, audio: NonNullable<AssistantRequest["audio"]>): Promise<string> {
  if (!setup.transcriber) throw new AssistantError("ai_not_configured", "no transcription is configured");
  const text = await setup.transcriber.transcribe(audio.bytes, audio.mime);
  if (!text) throw new AssistantError("voice_not_understood", "the recording held no words");
  return text.slice(0, 600);
}

/**
 * The provider's answer; when it fails and the rules stand in, theirs, unless they did not
 * understand the command either, in which case the provider's failure stands.
 */
async function answer(setup: Setup, command: Command): Promise<Record<string, unknown>> {
  try {
    return await setup.provider.answer(command);
  } catch (error) {
    if (!(error instanceof AssistantError) || !setup.fallback) throw error;
    const rules = answerRules(command);
    console.warn(`ai-assistant: ${setup.provider.name} failed (${error.code}: ${error.message}); the rules answer`);
    if (!understood(rules)) throw error;
    return rules;
  }
}
