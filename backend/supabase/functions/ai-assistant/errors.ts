// The refusals and failures the function answers with: the code the program maps to its message,
// the HTTP status, and for a refused request the field it names.

export type ErrorCode =
  | "bad_request"
  | "signed_out"
  | "ai_disabled"
  | "ai_not_configured"
  | "ai_key_invalid"
  | "ai_busy"
  | "voice_not_understood"
  | "text_too_long"
  | "audio_too_long"
  | "unavailable";

const statusOf: Record<ErrorCode, number> = {
  bad_request: 400,
  signed_out: 401,
  ai_disabled: 403,
  ai_not_configured: 503,
  ai_key_invalid: 502,
  ai_busy: 429,
  voice_not_understood: 422,
  text_too_long: 413,
  audio_too_long: 413,
  unavailable: 502,
};

export class AssistantError extends Error {
  constructor(readonly code: ErrorCode, message: string = code, readonly field?: string) {
    super(message);
  }

  get status(): number {
    return statusOf[this.code];
  }

  toResponse(): Response {
    // A refused field is named with what is wrong with it; other failures say only their code
    // (their detail goes to the log).
    const body: Record<string, string> = { error: this.code };
    if (this.field) Object.assign(body, { field: this.field, message: this.message });
    return Response.json(body, { status: this.status });
  }
}

/** A request refused for one of its fields: names the field by its path and what is wrong. */
export function badField(field: string, problem: string): AssistantError {
  return new AssistantError("bad_request", `${field}: ${problem}`, field);
}
