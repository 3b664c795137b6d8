// A provider behind an OpenAI-compatible HTTP API: chat completions with the reply's strict JSON
// schema, and recordings through its transcription endpoint. Whatever it answers that is not a
// reply of that form is a failure ("unavailable"); a refused key is "ai_key_invalid", its own
// rate limit "ai_busy".
import { AssistantError } from "../errors.ts";
import type { AudioMime } from "../limits.ts";
import { replySchema } from "../schema.ts";
import { instructions } from "./instructions.ts";
import type { Command, Provider, Transcriber } from "./types.ts";

export interface HttpProviderConfig {
  baseUrl: string;
  apiKey: string;
  chatModel: string;
  transcriptionModel: string | null;
  timeoutMs: number;
}

export class HttpProvider implements Provider, Transcriber {
  readonly name = "http";

  constructor(private readonly config: HttpProviderConfig, private readonly fetcher: typeof fetch = fetch) {}

  get canTranscribe(): boolean {
    return this.config.transcriptionModel !== null;
  }

  async answer(command: Command): Promise<Record<string, unknown>> {
    const body = {
      model: this.config.chatModel,
      messages: [
        { role: "system", content: instructions },
        { role: "user", content: JSON.stringify(userMessage(command)) },
      ],
      response_format: {
        type: "json_schema",
        json_schema: { name: "assistant_reply", strict: true, schema: replySchema() },
      },
    };
    const answer = await this.call("chat/completions", {
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
    });
    const choice = Array.isArray(answer.choices) ? answer.choices[0] : undefined;
    const message = choice?.message;
    if (typeof message !== "object" || message === null) throw unreadable("choices[0].message is missing");
    if (typeof message.refusal === "string" && message.refusal) throw unreadable("the model refused");
    if (typeof message.content !== "string") throw unreadable("choices[0].message.content is not a text");
    let content: unknown;
    try {
      content = JSON.parse(message.content);
    } catch {
      throw unreadable("choices[0].message.content is not JSON");
    }
    if (typeof content !== "object" || content === null || Array.isArray(content)) {
      throw unreadable("choices[0].message.content is not an object");
    }
    return content as Record<string, unknown>;
  }

  async transcribe(audio: Uint8Array, mime: AudioMime): Promise<string> {
    if (!this.config.transcriptionModel) throw new AssistantError("ai_not_configured", "no transcription model");
    const form = new FormData();
    const name = mime === "audio/flac" ? "command.flac" : "command.wav";
    form.append("file", new Blob([audio as BlobPart], { type: mime }), name);
    form.append("model", this.config.transcriptionModel);
    form.append("language", "ar");
    form.append("response_format", "json");
    const answer = await this.call("audio/transcriptions", { body: form });
    if (typeof answer.text !== "string") throw unreadable("the transcription has no text");
    return answer.text.trim();
  }

  private async call(path: string, init: { headers?: Record<string, string>; body: BodyInit }) {
    let response: Response;
    try {
      response = await this.fetcher(`${this.config.baseUrl.replace(/\/+$/, "")}/${path}`, {
        method: "POST",
        headers: { ...init.headers, authorization: `Bearer ${this.config.apiKey}` },
        body: init.body,
        signal: AbortSignal.timeout(this.config.timeoutMs),
      });
    } catch (error) {
      // The key is in the request, never in what is reported.
      throw new AssistantError("unavailable", `${path}: no answer (${(error as Error).name})`);
    }
    const text = await response.text().catch(() => "");
    if (response.status === 401 || response.status === 403) {
      throw new AssistantError("ai_key_invalid", `${path}: the key was refused (${response.status})`);
    }
    if (response.status === 429) throw new AssistantError("ai_busy", `${path}: rate limited`);
    if (!response.ok) throw new AssistantError("unavailable", `${path}: answered ${response.status}`);
    try {
      const parsed = JSON.parse(text);
      if (typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)) return parsed;
    } catch {
      // reported below
    }
    throw unreadable(`${path}: the answer is not a JSON object`);
  }
}

function unreadable(what: string): AssistantError {
  return new AssistantError("unavailable", what);
}

function userMessage(command: Command) {
  const c = command.context;
  const context: Record<string, unknown> = {};
  if (command.mode === "notebook") {
    Object.assign(context, {
      notebook: c.notebook,
      current_page: c.currentPage,
      pages: c.pages,
      rows_on_current_page: c.rows.map((r) => ({
        row: r.row,
        name: r.name,
        quantity: r.quantity,
        unit_price: r.unitPrice,
      })),
    });
  } else {
    if (command.mode === "general") Object.assign(context, { notebooks: c.notebooks, customers: c.customers });
    else context.customer = c.customer;
    Object.assign(context, { currencies: c.currencies, default_currency: c.defaultCurrency });
  }
  return { mode: command.mode, text: command.text, context, previous: command.previous };
}
