// The language provider the function's secrets choose:
//   AI_PROVIDER              "openai" (any OpenAI-compatible API) or "rules" (our own grammar)
//   AI_BASE_URL, AI_API_KEY  the API's address (e.g. https://api.openai.com/v1) and key
//   AI_CHAT_MODEL            the chat model ("openai")
//   AI_TRANSCRIPTION_MODEL   the transcription model; without it voice turns are not served
//   AI_TIMEOUT_SECONDS       how long one call of the API may take (30 by default)
// No provider, or "openai" without its address, key or model, is "not configured".
import { HttpProvider } from "./providers/openai.ts";
import { rulesProvider } from "./providers/rules/index.ts";
import type { Provider, Transcriber } from "./providers/types.ts";

export type Env = (name: string) => string | undefined;

export interface Setup {
  provider: Provider;
  /** Whether the rules answer when the provider fails. */
  fallback: boolean;
  transcriber: Transcriber | null;
}

export function setupFrom(env: Env, fetcher: typeof fetch = fetch): Setup | null {
  const value = (name: string) => env(name)?.trim() || null;
  const timeout = Number(value("AI_TIMEOUT_SECONDS") ?? 30);
  const http = (chatModel: string | null) => {
    const baseUrl = value("AI_BASE_URL");
    const apiKey = value("AI_API_KEY");
    if (!baseUrl || !apiKey || !/^https?:\/\//.test(baseUrl)) return null;
    return new HttpProvider({
      baseUrl,
      apiKey,
      chatModel: chatModel ?? "",
      transcriptionModel: value("AI_TRANSCRIPTION_MODEL"),
      timeoutMs: (Number.isFinite(timeout) && timeout > 0 ? timeout : 30) * 1000,
    }, fetcher);
  };
  switch (value("AI_PROVIDER")) {
    case "openai": {
      const model = value("AI_CHAT_MODEL");
      const provider = model ? http(model) : null;
      if (!provider) return null;
      return { provider, fallback: true, transcriber: provider.canTranscribe ? provider : null };
    }
    case "rules": {
      const transcriber = http(null);
      return { provider: rulesProvider, fallback: false, transcriber: transcriber?.canTranscribe ? transcriber : null };
    }
    default:
      return null;
  }
}
