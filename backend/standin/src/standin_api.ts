// The stand-in's own interface for tests, answered only with the service-role key:
//   POST /standin/v1/users   {"email","full_name","avatar_url"} → {"id"}
//   POST /standin/v1/faults  {"mode": "drop-sockets" | "unavailable" | "refuse-user-deletion",
//                             "seconds": N} → 204
import { apiKeyOf, bearerOf } from "./gateway.ts";
import { empty, json, readJson } from "./http.ts";
import { ensureIdentity } from "./identities.ts";
import type { Faults } from "./faults.ts";
import type { Platform } from "./platform.ts";

export function standinApi(faults: Faults) {
  return async (request: Request, path: string, platform: Platform): Promise<Response> => {
    const key = apiKeyOf(request) ?? bearerOf(request);
    if (!key || platform.keys.roleOfKey(key) !== "service_role") {
      return json({ message: "The stand-in's interface needs the service-role key" }, 401);
    }
    if (request.method !== "POST") return json({ message: "Method not allowed" }, 405);
    let body: any;
    try {
      body = await readJson(request);
    } catch {
      return json({ message: "The body is not JSON" }, 400);
    }
    if (path === "/standin/v1/users") {
      if (typeof body?.email !== "string" || !/^[^@\s]+@[^@\s]+$/.test(body.email)) {
        return json({ message: "email is required" }, 400);
      }
      const user = await ensureIdentity(
        platform.db.admin,
        body.email,
        stringOr(body.full_name),
        stringOr(body.avatar_url),
      );
      return json({ id: user.id });
    }
    if (path === "/standin/v1/faults") {
      const seconds = Number(body?.seconds);
      if (!["drop-sockets", "unavailable", "refuse-user-deletion"].includes(body?.mode) || !(seconds >= 0)) {
        return json({ message: 'mode must be "drop-sockets" or "unavailable" and seconds a number ≥ 0' }, 400);
      }
      faults.apply(body.mode, seconds);
      return empty();
    }
    return json({ message: "Not found" }, 404);
  };
}

function stringOr(value: unknown) {
  return typeof value === "string" ? value : "";
}
