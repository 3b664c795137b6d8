// /auth/v1: Google sign-in with PKCE through the consent page, code exchange, refresh, the current
// user, sign-out and the admin's deletion of a user (service role only). Other auth routes of the
// platform (passwords, OTP, the rest of admin) are refused with 404.
import { AuthError, AuthSessions, type Flow } from "./auth_sessions.ts";
import { consentPage } from "./consent_page.ts";
import type { Faults } from "./faults.ts";
import { bearerOf, callerOf } from "./gateway.ts";
import { empty, json, readJson } from "./http.ts";
import { ensureIdentity, findUser, listIdentities, recordSignIn, type UserRecord } from "./identities.ts";
import { type Claims, JwtError } from "./keys.ts";
import type { Platform } from "./platform.ts";

const accessTokenSeconds = Number(Deno.env.get("VARNELO_STANDIN_ACCESS_TOKEN_SECONDS") ?? 3600);
const challengePattern = /^[A-Za-z0-9._~-]{43,128}$/;

/**
 * The platform's "Redirect URLs": where a sign-in may return besides the Site URL's host and the
 * loopback addresses. Glob patterns as the platform reads them: `*` is any run of characters
 * without `.` or `/`, `**` any run at all, `?` one character other than those, `\` quotes the
 * next one. The program's callback, with or without a query (it adds its own state parameter).
 */
export const defaultRedirectUrls = [
  "dar.eradurivorizor.uvoziv://login-callback",
  "dar.eradurivorizor.uvoziv://login-callback?**",
];
const redirectAllowList = (Deno.env.get("VARNELO_STANDIN_REDIRECT_URLS")?.split(",") ?? defaultRedirectUrls)
  .map((pattern) => pattern.trim()).filter((pattern) => pattern !== "").map(globPattern);

const adminUserPath = /^\/auth\/v1\/admin\/users\/([0-9a-fA-F-]{36})$/;

export function authService(faults?: Faults) {
  const sessions = new AuthSessions();

  return async (request: Request, path: string, platform: Platform): Promise<Response> => {
    const url = new URL(request.url);
    const route = `${request.method} ${path}`;
    try {
      const adminUser = adminUserPath.exec(path);
      if (adminUser && request.method === "DELETE") {
        return await deleteUser(request, adminUser[1].toLowerCase(), sessions, platform, faults);
      }
      switch (route) {
        case "GET /auth/v1/authorize":
          return await authorize(url.searchParams, sessions, platform);
        case "GET /auth/v1/consent":
          return await showConsent(url.searchParams.get("flow") ?? "", sessions, platform);
        case "POST /auth/v1/consent":
          return await giveConsent(await request.formData(), sessions, platform);
        case "POST /auth/v1/token":
          return await token(
            url.searchParams.get("grant_type"),
            await readJson(request).catch(() => null),
            sessions,
            platform,
          );
        case "GET /auth/v1/user": {
          const { user } = await signedInUser(request, sessions, platform);
          return json(userJson(user));
        }
        case "POST /auth/v1/logout": {
          const scope = url.searchParams.get("scope") ?? "global";
          if (scope !== "global" && scope !== "local" && scope !== "others") {
            throw new AuthError(400, "validation_failed", "Unsupported logout scope");
          }
          const { claims } = await signedInUser(request, sessions, platform);
          sessions.logout(String(claims.sub), String(claims.session_id), scope);
          return empty();
        }
      }
      throw new AuthError(404, "not_found", `The stand-in does not implement ${route}`);
    } catch (error) {
      if (!(error instanceof AuthError)) throw error;
      return authError(request, error);
    }
  };
}

async function authorize(query: URLSearchParams, sessions: AuthSessions, platform: Platform) {
  const provider = query.get("provider") ?? "";
  if (provider !== "google") {
    throw new AuthError(400, "validation_failed", `Unsupported provider: provider ${provider} could not be found`);
  }
  const challenge = query.get("code_challenge");
  const method = query.get("code_challenge_method")?.toLowerCase();
  if (!challenge && !method) {
    throw new AuthError(400, "validation_failed", "The stand-in supports the PKCE flow only: send code_challenge");
  }
  if (!challenge || !method) {
    throw new AuthError(400, "validation_failed", "PKCE flow requires code_challenge_method and code_challenge");
  }
  if (!challengePattern.test(challenge) || (method !== "s256" && method !== "plain")) {
    throw new AuthError(400, "validation_failed", "Invalid code_challenge or code_challenge_method");
  }
  // As on the platform, an address that is not allowed is not refused: the sign-in silently
  // returns to the Site URL (the stand-in's own address) instead.
  const requested = query.get("redirect_to") ?? "";
  const redirectTo = redirectAllowed(requested, platform.url) ? requested : platform.url;
  const flow = sessions.startFlow({ redirectTo, challenge, method, loginHint: query.get("login_hint") });

  // Like Google's chooser, a known login_hint consents at once.
  const hinted = flow.loginHint ? await findUser(platform.db.admin, { email: flow.loginHint }) : null;
  const next = hinted
    ? redirectWithCode(flow, hinted.id, sessions)
    : new Response(null, { status: 302, headers: { location: `${platform.url}/auth/v1/consent?flow=${flow.id}` } });
  // A client that opens the address itself asks for it as JSON instead of a redirect.
  return query.get("skip_http_redirect") === "true" ? json({ url: next.headers.get("location") }) : next;
}

async function showConsent(flowId: string, sessions: AuthSessions, platform: Platform) {
  const flow = sessions.flow(flowId);
  if (!flow) throw new AuthError(400, "bad_oauth_state", "The sign-in has expired; start it again");
  return consentPage(flow.id, await listIdentities(platform.db.admin), flow.loginHint);
}

async function giveConsent(form: FormData, sessions: AuthSessions, platform: Platform) {
  const flow = sessions.flow(String(form.get("flow") ?? ""));
  if (!flow) throw new AuthError(400, "bad_oauth_state", "The sign-in has expired; start it again");
  if (form.get("decline")) {
    return redirect(flow.redirectTo, { error: "access_denied", error_description: "The user declined" });
  }
  const email = form.get("email");
  const user = typeof email === "string" && email !== ""
    ? await ensureIdentity(
      platform.db.admin,
      email,
      String(form.get("full_name") ?? ""),
      String(form.get("avatar_url") ?? ""),
    )
    : await findUser(platform.db.admin, { id: String(form.get("user_id") ?? "") });
  if (!user) throw new AuthError(400, "validation_failed", "Unknown identity");
  return redirectWithCode(flow, user.id, sessions);
}

function redirectWithCode(flow: Flow, userId: string, sessions: AuthSessions) {
  return redirect(flow.redirectTo, { code: sessions.consent(flow, userId) });
}

/**
 * Whether a sign-in may return to address: one on the Site URL's host, one the allow list
 * matches, or a loopback IP literal (127.0.0.0/8 or [::1]) on any port, which the platform accepts
 * without an entry. A host written any other way (a name such as localhost, a decimal number) is
 * judged by the allow list alone.
 */
export function redirectAllowed(address: string, siteUrl: string): boolean {
  if (!URL.canParse(address)) return false;
  if (redirectAllowList.some((pattern) => pattern.test(address))) return true;
  const authority = /^https?:\/\/([^/?#]*)/i.exec(address)?.[1];
  if (authority === undefined) return false;
  const host = authority.slice(authority.lastIndexOf("@") + 1).replace(/:\d*$/, "");
  if (host !== "" && host.toLowerCase() === new URL(siteUrl).hostname) return true;
  const octet = "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)";
  if (new RegExp(`^127(\\.${octet}){3}$`).test(host)) return true;
  return host.startsWith("[") && new URL(address).hostname === "[::1]";
}

/** A glob of the allow list as a regular expression of the whole address. */
function globPattern(glob: string): RegExp {
  let source = "";
  for (let i = 0; i < glob.length; i++) {
    const c = glob[i];
    if (c === "\\" && i + 1 < glob.length) source += escapeRegExp(glob[++i]);
    else if (c === "*" && glob[i + 1] === "*") {
      source += ".*";
      i++;
    } else if (c === "*") source += "[^./]*";
    else if (c === "?") source += "[^./]";
    else source += escapeRegExp(c);
  }
  return new RegExp(`^${source}$`, "s");
}

function escapeRegExp(text: string) {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
}

function redirect(target: string, parameters: Record<string, string>) {
  const url = new URL(target);
  for (const [name, value] of Object.entries(parameters)) url.searchParams.set(name, value);
  return new Response(null, { status: 302, headers: { location: url.href } });
}

async function token(grantType: string | null, body: any, sessions: AuthSessions, platform: Platform) {
  if (grantType === "pkce") {
    const authCode = body?.auth_code, verifier = body?.code_verifier;
    if (typeof authCode !== "string" || typeof verifier !== "string" || !authCode || !verifier) {
      throw new AuthError(
        400,
        "validation_failed",
        "invalid request: both auth code and code verifier should be non-empty",
      );
    }
    const userId = await sessions.exchange(authCode, verifier);
    const user = await recordSignIn(platform.db.admin, userId);
    return json({
      ...await sessionJson(user, sessions.open(userId), platform),
      provider_token: `ya29.standin-${crypto.randomUUID()}`,
    });
  }
  if (grantType === "refresh_token") {
    const refreshToken = body?.refresh_token;
    if (typeof refreshToken !== "string" || refreshToken === "") {
      throw new AuthError(400, "validation_failed", "Refresh token is not valid");
    }
    const session = sessions.refresh(refreshToken);
    const user = await findUser(platform.db.admin, { id: session.userId });
    if (!user) throw new AuthError(400, "user_not_found", "User not found");
    return json(await sessionJson(user, session, platform));
  }
  throw new AuthError(400, "unsupported_grant_type", "The stand-in supports grant_type pkce and refresh_token only");
}

async function sessionJson(user: UserRecord, session: { id: string; refreshToken: string }, platform: Platform) {
  const now = Math.floor(Date.now() / 1000);
  const claims: Claims = {
    iss: `${platform.url}/auth/v1`,
    sub: user.id,
    aud: "authenticated",
    role: "authenticated",
    exp: now + accessTokenSeconds,
    iat: now,
    email: user.email,
    phone: "",
    app_metadata: user.raw_app_meta_data,
    user_metadata: user.raw_user_meta_data,
    aal: "aal1",
    amr: [{ method: "oauth", timestamp: now }],
    session_id: session.id,
    is_anonymous: false,
  };
  return {
    access_token: await platform.keys.sign(claims),
    token_type: "bearer",
    expires_in: accessTokenSeconds,
    expires_at: claims.exp,
    refresh_token: session.refreshToken,
    user: userJson(user),
  };
}

/**
 * DELETE /auth/v1/admin/users/<id>, as the platform's admin API: the service role only; the user's
 * rows go with it (their foreign keys cascade) and so do its sessions. An unknown id is 404.
 */
async function deleteUser(
  request: Request,
  id: string,
  sessions: AuthSessions,
  platform: Platform,
  faults?: Faults,
) {
  let role: unknown;
  try {
    role = (await callerOf(request, platform)).claims.role;
  } catch (error) {
    if (error instanceof JwtError) throw new AuthError(401, "bad_jwt", error.message);
    throw error;
  }
  if (role !== "service_role") throw new AuthError(403, "not_admin", "User not allowed");
  if (faults?.userDeletionRefused()) throw new AuthError(500, "unexpected_failure", "Database error deleting user");
  const deleted = await platform.db.admin.query("delete from auth.users where id = $1 returning id", [id]);
  if (deleted.rowCount === 0) throw new AuthError(404, "user_not_found", "User not found");
  sessions.logout(id, "", "global");
  return json({});
}

/** The user of a valid access token whose session is still open. */
async function signedInUser(request: Request, sessions: AuthSessions, platform: Platform) {
  const bearer = bearerOf(request);
  if (!bearer || bearer.startsWith("sb_")) {
    throw new AuthError(401, "no_authorization", "This endpoint requires a valid Bearer token");
  }
  let claims: Claims;
  try {
    claims = await platform.keys.verify(bearer);
  } catch (error) {
    if (error instanceof JwtError) {
      throw new AuthError(403, "bad_jwt", `invalid JWT: unable to parse or verify signature, ${error.message}`);
    }
    throw error;
  }
  if (!sessions.exists(claims.session_id)) {
    throw new AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  }
  const user = await findUser(platform.db.admin, { id: String(claims.sub) });
  if (!user) throw new AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
  return { claims, user };
}

function userJson(user: UserRecord) {
  const metadata = user.raw_user_meta_data ?? {};
  return {
    id: user.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.email,
    email_confirmed_at: user.email_confirmed_at,
    phone: "",
    confirmed_at: user.email_confirmed_at,
    last_sign_in_at: user.last_sign_in_at,
    app_metadata: user.raw_app_meta_data,
    user_metadata: metadata,
    identities: [{
      identity_id: user.id,
      id: metadata.sub,
      user_id: user.id,
      identity_data: metadata,
      provider: "google",
      email: user.email,
      last_sign_in_at: user.last_sign_in_at,
      created_at: user.created_at,
      updated_at: user.updated_at,
    }],
    created_at: user.created_at,
    updated_at: user.updated_at,
    is_anonymous: false,
  };
}

/** The platform's two error shapes: the newer one when the client asks for API version 2024-01-01. */
function authError(request: Request, error: AuthError) {
  const version = request.headers.get("x-supabase-api-version");
  const headers: Record<string, string> = { "x-sb-error-code": error.code };
  if (version) {
    headers["x-supabase-api-version"] = version;
    return json({ code: error.code, message: error.message }, error.status, headers);
  }
  return json({ code: error.status, error_code: error.code, msg: error.message }, error.status, headers);
}
