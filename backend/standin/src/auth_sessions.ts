// The auth service's memory: PKCE flow states waiting for consent, authorization codes waiting for
// their exchange, and sessions with their rotating refresh tokens. All of it lives as long as the
// stand-in (whose signing secret is new at each start anyway).
import { randomToken, sha256base64url } from "./encoding.ts";

const flowLifetimeMs = 300_000;

export interface Flow {
  id: string;
  redirectTo: string;
  challenge: string;
  method: "s256" | "plain";
  loginHint: string | null;
  createdAt: number;
}

interface Code {
  flow: Flow;
  userId: string;
}

interface Session {
  id: string;
  userId: string;
  refreshToken: string;
}

export class AuthError extends Error {
  constructor(readonly status: number, readonly code: string, message: string) {
    super(message);
  }
}

export class AuthSessions {
  private readonly flows = new Map<string, Flow>();
  private readonly codes = new Map<string, Code>();
  private readonly sessions = new Map<string, Session>();
  /** Every refresh token ever handed out, to its session; only the session's latest is valid. */
  private readonly refreshTokens = new Map<string, string>();

  startFlow(flow: Omit<Flow, "id" | "createdAt">): Flow {
    const started = { ...flow, id: crypto.randomUUID(), createdAt: Date.now() };
    this.flows.set(started.id, started);
    return started;
  }

  /** A flow still waiting for consent, or null. */
  flow(id: string): Flow | null {
    const flow = this.flows.get(id);
    return flow && Date.now() - flow.createdAt < flowLifetimeMs ? flow : null;
  }

  /** The user consented: the flow becomes a single-use authorization code. */
  consent(flow: Flow, userId: string): string {
    this.flows.delete(flow.id);
    const code = crypto.randomUUID();
    this.codes.set(code, { flow, userId });
    return code;
  }

  /** Spends a code; gives the user id when the verifier matches the flow's challenge. */
  async exchange(authCode: string, verifier: string): Promise<string> {
    const code = this.codes.get(authCode);
    if (!code) throw new AuthError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    this.codes.delete(authCode);
    if (Date.now() - code.flow.createdAt >= flowLifetimeMs) {
      throw new AuthError(422, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    const computed = code.flow.method === "s256" ? await sha256base64url(verifier) : verifier;
    if (computed !== code.flow.challenge) {
      throw new AuthError(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
    }
    return code.userId;
  }

  open(userId: string): Session {
    const session = { id: crypto.randomUUID(), userId, refreshToken: "" };
    this.sessions.set(session.id, session);
    this.rotate(session);
    return session;
  }

  /** Spends a refresh token: the session gets a new one. Re-using an old one revokes the session. */
  refresh(token: string): Session {
    const sessionId = this.refreshTokens.get(token);
    const session = sessionId ? this.sessions.get(sessionId) : undefined;
    if (!sessionId) {
      throw new AuthError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    }
    if (!session) throw new AuthError(400, "session_not_found", "Invalid Refresh Token: Session Not Found");
    if (session.refreshToken !== token) {
      this.sessions.delete(session.id);
      throw new AuthError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    this.rotate(session);
    return session;
  }

  exists(sessionId: unknown) {
    return typeof sessionId === "string" && this.sessions.has(sessionId);
  }

  /** Ends sessions of a user: every one (global), this one (local) or all but this one (others). */
  logout(userId: string, currentSessionId: string, scope: "global" | "local" | "others") {
    for (const session of [...this.sessions.values()]) {
      if (session.userId !== userId) continue;
      const current = session.id === currentSessionId;
      if (scope === "global" || (scope === "local" && current) || (scope === "others" && !current)) {
        this.sessions.delete(session.id);
      }
    }
  }

  private rotate(session: Session) {
    session.refreshToken = randomToken(12).toLowerCase();
    this.refreshTokens.set(session.refreshToken, session.id);
  }
}
