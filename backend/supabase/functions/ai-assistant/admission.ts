// Who is asking and whether the assistant takes the request: one call of the procedure
// ai_begin_request with the caller's own token, which the backend verifies, that reads the
// assistant's switch and takes a slot of the caller's request window.
import { AssistantError } from "./errors.ts";

export interface Backend {
  url: string;
  apiKey: string;
}

/** The bearer token of a signed-in user; a platform key or nothing means nobody is signed in. */
export function userToken(request: Request): string {
  const match = /^Bearer\s+(\S+)$/i.exec(request.headers.get("authorization") ?? "");
  if (!match || match[1].startsWith("sb_")) throw new AssistantError("signed_out", "no user token");
  return match[1];
}

export async function admit(backend: Backend, token: string, fetcher: typeof fetch = fetch): Promise<void> {
  let response: Response;
  try {
    response = await fetcher(`${backend.url}/rest/v1/rpc/ai_begin_request`, {
      method: "POST",
      headers: { apikey: backend.apiKey, authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: "{}",
    });
  } catch (error) {
    throw new AssistantError("unavailable", `the backend did not answer: ${(error as Error).name}`);
  }
  const body = await response.json().catch(() => null);
  // An anonymous token reaches the procedure and is refused there (401); a bad or expired one is
  // refused by the backend before it.
  if (response.status === 401 || response.status === 403) {
    throw new AssistantError("signed_out", "the backend refused the token");
  }
  if (!response.ok || typeof body !== "object" || body === null) {
    throw new AssistantError("unavailable", `the backend answered ${response.status}`);
  }
  if (body.enabled !== true) throw new AssistantError("ai_disabled");
  if (body.admitted !== true) throw new AssistantError("ai_busy", "the caller's request window is full");
}
