// The front door: faults, the apikey check of the routes that need one (auth, REST, storage and
// realtime, except what a browser opens as a link), the caller's identity (a verified user token,
// or the role of the platform key), then the service by path prefix.
import { json } from "./http.ts";
import { JwtError } from "./keys.ts";
import type { Caller, Platform } from "./platform.ts";
import type { Faults } from "./faults.ts";

export type Service = (request: Request, path: string, platform: Platform) => Promise<Response>;

export interface Routes {
  auth: Service;
  rest: (request: Request, path: string, platform: Platform, caller: Caller) => Promise<Response>;
  storage: Service;
  functions: Service;
  realtime: Service;
  standin: Service;
}

// Opened by a browser, so without a key.
const openAuthPaths = ["/auth/v1/authorize", "/auth/v1/consent"];
// Storage downloads that are whole links (a public object, a signed URL): a browser or a plain
// fetch opens them without a key, as on the platform. Every other storage request needs one.
const openStorageDownload = /^\/storage\/v1\/object\/(public|sign)\//;

export function gateway(platform: Platform, routes: Routes, faults: Faults) {
  return async (request: Request): Promise<Response> => {
    const path = new URL(request.url).pathname;
    try {
      if (faults.unavailable() && !path.startsWith("/standin/v1/")) {
        return json({ message: "Service temporarily unavailable" }, 503);
      }
      if (path.startsWith("/standin/v1/")) return await routes.standin(request, path, platform);
      if (path.startsWith("/functions/v1/")) return await routes.functions(request, path, platform);
      if (path.startsWith("/storage/v1/")) {
        const openLink = request.method === "GET" && openStorageDownload.test(path);
        const keyRefusal = openLink ? null : checkApiKey(request, platform);
        return keyRefusal ?? await routes.storage(request, path, platform);
      }
      if (path.startsWith("/auth/v1/") && openAuthPaths.includes(path)) {
        return await routes.auth(request, path, platform);
      }
      const keyRefusal = checkApiKey(request, platform);
      if (keyRefusal) return keyRefusal;
      if (path.startsWith("/auth/v1/")) return await routes.auth(request, path, platform);
      if (path.startsWith("/realtime/v1/")) return await routes.realtime(request, path, platform);
      if (path.startsWith("/rest/v1/")) {
        let caller: Caller;
        try {
          caller = await callerOf(request, platform);
        } catch (error) {
          if (!(error instanceof JwtError)) throw error;
          return json(
            { code: error.expired ? "PGRST303" : "PGRST301", message: error.message, details: null, hint: null },
            401,
            { "www-authenticate": 'Bearer error="invalid_token"' },
          );
        }
        return await routes.rest(request, path, platform, caller);
      }
      return json({ message: "no Route matched with those values" }, 404);
    } catch (error) {
      console.error(`stand-in: ${request.method} ${path}:`, error);
      return json({ message: "Internal server error" }, 500);
    }
  };
}

/** The apikey header or query parameter, when present. */
export function apiKeyOf(request: Request): string | null {
  return request.headers.get("apikey") ?? new URL(request.url).searchParams.get("apikey");
}

function checkApiKey(request: Request, platform: Platform): Response | null {
  const key = apiKeyOf(request);
  if (!key) {
    return json(
      { message: "No API key found in request", hint: "No `apikey` request header or url param was found." },
      401,
    );
  }
  if (!platform.keys.roleOfKey(key)) {
    return json(
      { message: "Invalid API key", hint: "Double check your Supabase `anon` or `service_role` API key." },
      401,
    );
  }
  return null;
}

/**
 * The caller as the gateway maps it: a bearer value that is not a platform key must be a valid
 * token of this project (JwtError otherwise); without one, the apikey's role.
 */
export async function callerOf(request: Request, platform: Platform): Promise<Caller> {
  const bearer = bearerOf(request);
  if (bearer && !bearer.startsWith("sb_")) {
    return { claims: await platform.keys.verify(bearer), userToken: bearer };
  }
  const key = bearer ?? apiKeyOf(request) ?? "";
  const role = platform.keys.roleOfKey(key);
  if (!role) throw new JwtError("Invalid API key");
  return { claims: { role }, userToken: null };
}

export function bearerOf(request: Request): string | null {
  const header = request.headers.get("authorization") ?? "";
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  return match ? match[1] : null;
}
