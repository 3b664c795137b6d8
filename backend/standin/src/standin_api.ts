// The stand-in's own interface for tests, answered only with the service-role key:
//   POST /standin/v1/users   {"email","full_name","avatar_url"} → {"id"}
//   POST /standin/v1/faults  {"mode": "drop-sockets" | "unavailable" | "refuse-user-deletion",
//                             "seconds": N} → 204
// and, open to anyone as a picture host is:
//   GET /standin/v1/pictures/<N>.png        N bytes of a picture, its length declared
//   GET /standin/v1/pictures/<N>.png?stream  the same in 64 KiB chunks, no length declared
//   GET /standin/v1/redirect?to=<address>   302 to that address
import { apiKeyOf, bearerOf } from "./gateway.ts";
import { empty, json, readJson } from "./http.ts";
import { ensureIdentity } from "./identities.ts";
import type { Faults } from "./faults.ts";
import type { Platform } from "./platform.ts";

export function standinApi(faults: Faults) {
  return async (request: Request, path: string, platform: Platform): Promise<Response> => {
    if (request.method === "GET" && path.startsWith("/standin/v1/pictures/")) return picture(request, path);
    if (request.method === "GET" && path === "/standin/v1/redirect") {
      const to = new URL(request.url).searchParams.get("to");
      if (!to) return json({ message: "to is required" }, 400);
      return new Response(null, { status: 302, headers: { location: to } });
    }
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

const maxPictureBytes = 64 * 1024 * 1024;

/** A picture of the asked length: the PNG signature followed by zeros. */
function picture(request: Request, path: string): Response {
  const match = /^\/standin\/v1\/pictures\/([0-9]{1,9})\.png$/.exec(path);
  const size = match ? Number(match[1]) : NaN;
  if (!(size >= 0 && size <= maxPictureBytes)) return json({ message: "Not found" }, 404);
  const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunkBytes = 64 * 1024;
  const chunkAt = (offset: number) => {
    const chunk = new Uint8Array(Math.min(chunkBytes, size - offset));
    chunk.set(signature.subarray(0, Math.max(0, Math.min(signature.length - offset, chunk.length))), 0);
    return chunk;
  };
  if (!new URL(request.url).searchParams.has("stream")) {
    const body = new Uint8Array(size);
    body.set(signature.subarray(0, Math.min(signature.length, size)));
    return new Response(body, { headers: { "content-type": "image/png", "content-length": String(size) } });
  }
  let offset = 0;
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (offset >= size) {
        controller.close();
        return;
      }
      const chunk = chunkAt(offset);
      offset += chunk.length;
      controller.enqueue(chunk);
    },
  });
  return new Response(stream, { headers: { "content-type": "image/png" } });
}

function stringOr(value: unknown) {
  return typeof value === "string" ? value : "";
}
