// The platform's keys: a publishable key for the program, a secret (service-role) key for tests
// and operators, and the HS256 secret that signs and verifies every access token. All are new for
// each start of the stand-in.
import { base64url, randomToken } from "./encoding.ts";

export interface Claims {
  role: string;
  sub?: string;
  exp?: number;
  [name: string]: unknown;
}

export class PlatformKeys {
  readonly publishableKey = `sb_publishable_${randomToken(31)}`;
  readonly serviceKey = `sb_secret_${randomToken(31)}`;
  private readonly secret: Promise<CryptoKey>;

  constructor() {
    const bytes = crypto.getRandomValues(new Uint8Array(32));
    this.secret = crypto.subtle.importKey("raw", bytes, { name: "HMAC", hash: "SHA-256" }, false, ["sign", "verify"]);
  }

  /** The role a platform key stands for, or null when the value is no key of this project. */
  roleOfKey(key: string): "anon" | "service_role" | null {
    if (key === this.publishableKey) return "anon";
    if (key === this.serviceKey) return "service_role";
    return null;
  }

  async sign(claims: Claims): Promise<string> {
    const header = base64url(new TextEncoder().encode(JSON.stringify({ alg: "HS256", typ: "JWT" })));
    const body = base64url(new TextEncoder().encode(JSON.stringify(claims)));
    const signature = await crypto.subtle.sign(
      "HMAC",
      await this.secret,
      new TextEncoder().encode(`${header}.${body}`),
    );
    return `${header}.${body}.${base64url(new Uint8Array(signature))}`;
  }

  /** The claims of a token signed here and not expired; throws JwtError otherwise. */
  async verify(token: string): Promise<Claims> {
    const parts = token.split(".");
    if (parts.length !== 3) throw new JwtError("The token provided is not a valid JWT");
    let header: any, claims: any, signature: Uint8Array<ArrayBuffer>;
    try {
      header = JSON.parse(new TextDecoder().decode(fromBase64url(parts[0])));
      claims = JSON.parse(new TextDecoder().decode(fromBase64url(parts[1])));
      signature = fromBase64url(parts[2]);
    } catch {
      throw new JwtError("The token provided is not a valid JWT");
    }
    if (header?.alg !== "HS256") throw new JwtError("Unsupported JWT algorithm");
    const valid = await crypto.subtle.verify(
      "HMAC",
      await this.secret,
      signature,
      new TextEncoder().encode(`${parts[0]}.${parts[1]}`),
    );
    if (!valid) throw new JwtError("Failed to validate JWT signature");
    if (typeof claims?.role !== "string" || typeof claims?.exp !== "number") {
      throw new JwtError("Fields `role` and `exp` are required in JWT");
    }
    const now = Math.floor(Date.now() / 1000);
    if (claims.exp <= now) throw new JwtError(`Token has expired ${now - claims.exp} seconds ago`, true);
    return claims as Claims;
  }
}

export class JwtError extends Error {
  constructor(message: string, readonly expired = false) {
    super(message);
  }
}

function fromBase64url(text: string): Uint8Array<ArrayBuffer> {
  const padded = text.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(text.length / 4) * 4, "=");
  return Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
}
