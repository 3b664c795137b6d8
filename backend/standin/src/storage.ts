// /storage/v1: upload (never over an existing object unless x-upsert), download, list, remove and
// signed URLs. Object rows live in storage.objects and are read and written as the caller, so the
// buckets' policies decide; the bytes are files in the stand-in's folder, named by object id.
import { createHash } from "node:crypto";
import { callerOf } from "./gateway.ts";
import { json } from "./http.ts";
import { JwtError } from "./keys.ts";
import type { Caller, Platform } from "./platform.ts";

class StorageError extends Error {
  constructor(readonly statusCode: string, readonly code: string, readonly error: string, message: string) {
    super(message);
  }
}

const notFound = () => new StorageError("404", "NoSuchKey", "not_found", "Object not found");
const safeKey = /^[\w\/!\-.*'() &$@=;:+,?]+$/;

export async function storageService(request: Request, path: string, platform: Platform): Promise<Response> {
  const url = new URL(request.url);
  const route = parseRoute(path);
  try {
    if (route.action === "unknown") throw routeNotServed(request, path);
    if (route.action === "sign" && request.method === "GET") return await signedDownload(platform, route, url);
    const bucket = await findBucket(platform, route.bucket);
    if (route.action === "public" && request.method === "GET") {
      if (!bucket.public) throw notFound();
      return await objectResponse(platform, await adminObject(platform, route.bucket, route.name), route.name, url);
    }
    const caller = await storageCaller(request, platform);
    switch (`${request.method} ${route.action}`) {
      case "POST object":
      case "PUT object":
        return await upload(platform, caller, request, bucket, route.name);
      case "GET object":
      case "GET authenticated":
        return await objectResponse(
          platform,
          await visibleObject(platform, caller, route.bucket, route.name),
          route.name,
          url,
        );
      case "POST list":
        return await list(platform, caller, route.bucket, await request.json().catch(() => ({})));
      case "DELETE object":
        if (route.name !== "") break;
        return await remove(platform, caller, route.bucket, await request.json().catch(() => ({})));
      case "POST sign":
        return await sign(platform, caller, route.bucket, route.name, await request.json().catch(() => ({})));
    }
    throw routeNotServed(request, path);
  } catch (error) {
    if (error instanceof StorageError) {
      const status = Number(error.statusCode) >= 500 ? Number(error.statusCode) : 400;
      return json(
        { statusCode: error.statusCode, code: error.code, error: error.error, message: error.message },
        status,
      );
    }
    const code = (error as { code?: string })?.code;
    if (code === "42501") {
      return json({
        statusCode: "403",
        code: "AccessDenied",
        error: "Unauthorized",
        message: "new row violates row-level security policy",
      }, 400);
    }
    if (code === "23505") {
      return json({
        statusCode: "409",
        code: "ResourceAlreadyExists",
        error: "Duplicate",
        message: "The resource already exists",
      }, 400);
    }
    throw error;
  }
}

function routeNotServed(request: Request, path: string) {
  return new StorageError(
    "404",
    "NotFound",
    "Not Found",
    `Route ${request.method}:${path} is not served by the stand-in`,
  );
}

interface Route {
  action: "object" | "list" | "sign" | "authenticated" | "public" | "unknown";
  bucket: string;
  name: string;
}

/** object/<bucket>/<key>, object/{list,sign,authenticated,public}/<bucket>[/<key>]. */
function parseRoute(path: string): Route {
  const [service, ...segments] = path.slice("/storage/v1/".length).split("/").map(decodeURIComponent);
  if (service !== "object") return { action: "unknown", bucket: "", name: "" };
  const action = ["list", "sign", "authenticated", "public"].includes(segments[0]) ? segments.shift() : "object";
  const [bucket = "", ...key] = segments;
  return { action: action as Route["action"], bucket, name: key.join("/") };
}

async function storageCaller(request: Request, platform: Platform): Promise<Caller> {
  try {
    return await callerOf(request, platform);
  } catch (error) {
    if (error instanceof JwtError) throw new StorageError("403", "AccessDenied", "Unauthorized", error.message);
    throw error;
  }
}

interface Bucket {
  id: string;
  public: boolean;
  file_size_limit: number | null;
  allowed_mime_types: string[] | null;
}

async function findBucket(platform: Platform, id: string): Promise<Bucket> {
  const { rows } = await platform.db.admin.query("select * from storage.buckets where id = $1", [id ?? ""]);
  if (!rows[0]) throw new StorageError("404", "NoSuchBucket", "Bucket not found", "Bucket not found");
  return rows[0];
}

async function upload(platform: Platform, caller: Caller, request: Request, bucket: Bucket, key: string) {
  const name = key.replace(/\/+/g, "/").replace(/^\/|\/$/g, "");
  if (name === "" || !safeKey.test(name)) {
    throw new StorageError("400", "InvalidKey", "Invalid Input", `Invalid key: ${key}`);
  }
  let bytes: Uint8Array, mimetype: string, cacheControl: string;
  let userMetadata: unknown = null;
  if ((request.headers.get("content-type") ?? "").startsWith("multipart/form-data")) {
    const form = await request.formData();
    const file = [...form.values()].find((v): v is File => v instanceof File);
    if (!file) throw new StorageError("400", "InvalidRequest", "Invalid Input", "No file in the form");
    bytes = new Uint8Array(await file.arrayBuffer());
    mimetype = file.type || "text/plain;charset=UTF-8";
    cacheControl = `max-age=${form.get("cacheControl") ?? "3600"}`;
    if (typeof form.get("metadata") === "string") userMetadata = JSON.parse(form.get("metadata") as string);
  } else {
    bytes = new Uint8Array(await request.arrayBuffer());
    mimetype = request.headers.get("content-type") ?? "text/plain;charset=UTF-8";
    cacheControl = request.headers.get("cache-control") ?? "max-age=3600";
    const encoded = request.headers.get("x-metadata");
    if (encoded) userMetadata = JSON.parse(atob(encoded));
  }
  if (bucket.file_size_limit !== null && bytes.length > Number(bucket.file_size_limit)) {
    throw new StorageError(
      "413",
      "EntityTooLarge",
      "Payload too large",
      "The object exceeded the maximum allowed size",
    );
  }
  const baseType = mimetype.split(";")[0].trim();
  if (bucket.allowed_mime_types && !bucket.allowed_mime_types.includes(baseType)) {
    throw new StorageError("415", "InvalidMimeType", "invalid_mime_type", `mime type ${baseType} is not supported`);
  }
  const upsert = request.method === "PUT" || request.headers.get("x-upsert") === "true";
  const metadata = {
    eTag: `"${createHash("md5").update(bytes).digest("hex")}"`,
    size: bytes.length,
    mimetype,
    cacheControl,
    lastModified: new Date().toUTCString(),
    contentLength: bytes.length,
    httpStatusCode: 200,
  };
  const id = await platform.db.asCaller(caller.claims, async (client) => {
    const { rows } = await client.query(
      `insert into storage.objects as o (bucket_id, name, owner, owner_id, metadata, user_metadata)
       values ($1, $2, $3, $4, $5, $6)
       ${
        upsert
          ? "on conflict (bucket_id, name) do update set metadata = excluded.metadata, " +
            "user_metadata = excluded.user_metadata, updated_at = now()"
          : ""
      }
       returning id`,
      [bucket.id, name, caller.claims.sub ?? null, caller.claims.sub ?? null, metadata, userMetadata],
    );
    await Deno.writeFile(`${platform.filesDir}/${rows[0].id}`, bytes);
    return rows[0].id as string;
  });
  return json({ Id: id, Key: `${bucket.id}/${name}` });
}

/** The object's row as the caller sees it, or NoSuchKey. */
async function visibleObject(platform: Platform, caller: Caller, bucket: string, name: string) {
  const { rows } = await platform.db.asCaller(
    caller.claims,
    (client) =>
      client.query("select id, metadata, updated_at from storage.objects where bucket_id = $1 and name = $2", [
        bucket,
        name,
      ]),
  );
  if (!rows[0]) throw notFound();
  return rows[0];
}

async function adminObject(platform: Platform, bucket: string, name: string) {
  const { rows } = await platform.db.admin.query(
    "select id, metadata from storage.objects where bucket_id = $1 and name = $2",
    [bucket, name],
  );
  if (!rows[0]) throw notFound();
  return rows[0];
}

async function objectResponse(platform: Platform, object: any, name: string, url: URL) {
  const bytes = await Deno.readFile(`${platform.filesDir}/${object.id}`).catch(() => {
    throw notFound();
  });
  const headers: Record<string, string> = {
    "content-type": object.metadata?.mimetype ?? "application/octet-stream",
    "cache-control": object.metadata?.cacheControl ?? "no-cache",
    etag: object.metadata?.eTag ?? "",
    "last-modified": object.metadata?.lastModified ?? "",
    "content-length": String(bytes.length),
  };
  if (url.searchParams.has("download")) {
    const filename = url.searchParams.get("download") || name.split("/").pop()!;
    headers["content-disposition"] = `attachment; filename="${encodeURIComponent(filename)}"`;
  }
  return new Response(bytes, { headers });
}

async function list(platform: Platform, caller: Caller, bucket: string, body: any) {
  const prefix = String(body?.prefix ?? "").replace(/^\/|\/$/g, "");
  const limit = Number(body?.limit ?? 100), offset = Number(body?.offset ?? 0);
  const sortColumn = ["name", "updated_at", "created_at", "last_accessed_at"].includes(body?.sortBy?.column)
    ? body.sortBy.column
    : "name";
  const descending = body?.sortBy?.order === "desc";
  const search = String(body?.search ?? "");
  if (!(limit >= 1) || !(offset >= 0)) {
    throw new StorageError("400", "InvalidRequest", "Invalid Input", "bad limit or offset");
  }
  const start = prefix === "" ? "" : `${prefix}/`;
  const { rows } = await platform.db.asCaller(
    caller.claims,
    (client) =>
      client.query(
        `select id, name, metadata, to_json(updated_at) #>> '{}' as updated_at,
                         to_json(created_at) #>> '{}' as created_at,
                         to_json(last_accessed_at) #>> '{}' as last_accessed_at from storage.objects
                   where bucket_id = $1 and left(name, length($2)) = $2`,
        [bucket, start],
      ),
  );
  const entries = new Map<string, any>();
  for (const row of rows) {
    const relative = row.name.slice(start.length);
    if (!relative.toLowerCase().startsWith(search.toLowerCase())) continue;
    const slash = relative.indexOf("/");
    if (slash >= 0) {
      const folder = relative.slice(0, slash);
      entries.set(folder, {
        name: folder,
        id: null,
        updated_at: null,
        created_at: null,
        last_accessed_at: null,
        metadata: null,
      });
    } else {
      entries.set(relative, { ...row, name: relative });
    }
  }
  const sorted = [...entries.values()].sort((a, b) => {
    const order = String(a[sortColumn] ?? "").localeCompare(String(b[sortColumn] ?? "")) ||
      a.name.localeCompare(b.name);
    return descending ? -order : order;
  });
  return json(sorted.slice(offset, offset + limit));
}

async function remove(platform: Platform, caller: Caller, bucket: string, body: any) {
  const names = body?.prefixes;
  if (!Array.isArray(names) || names.length === 0 || names.some((n) => typeof n !== "string")) {
    throw new StorageError("400", "InvalidRequest", "Invalid Input", "prefixes must hold at least one key");
  }
  const removed = await platform.db.asCaller(caller.claims, async (client) => {
    const { rows } = await client.query(
      `delete from storage.objects o where bucket_id = $1 and name = any($2) returning to_jsonb(o) as object`,
      [bucket, names],
    );
    return rows.map((row) => row.object);
  });
  for (const object of removed) await Deno.remove(`${platform.filesDir}/${object.id}`).catch(() => {});
  return json(removed);
}

async function sign(platform: Platform, caller: Caller, bucket: string, key: string, body: any) {
  const expiresIn = Number(body?.expiresIn);
  if (!Number.isInteger(expiresIn) || expiresIn < 1) {
    throw new StorageError("400", "InvalidRequest", "Invalid Input", "expiresIn must be an integer ≥ 1");
  }
  const signedUrl = async (name: string) => {
    await visibleObject(platform, caller, bucket, name);
    const now = Math.floor(Date.now() / 1000);
    const token = await platform.keys.sign({ role: "anon", url: `${bucket}/${name}`, iat: now, exp: now + expiresIn });
    return `/object/sign/${encodePath(`${bucket}/${name}`)}?token=${token}`;
  };
  if (key !== "") return json({ signedURL: await signedUrl(key) });
  if (!Array.isArray(body?.paths)) {
    throw new StorageError("400", "InvalidRequest", "Invalid Input", "paths is required");
  }
  const results = [];
  for (const path of body.paths) {
    try {
      results.push({ path, signedURL: await signedUrl(String(path)), error: null });
    } catch (error) {
      if (!(error instanceof StorageError)) throw error;
      results.push({
        path,
        signedURL: null,
        error: "Either the object does not exist or you do not have access to it",
      });
    }
  }
  return json(results);
}

/** GET /object/sign/<bucket>/<path>?token=…: the token is the whole authorization. */
async function signedDownload(platform: Platform, route: Route, url: URL) {
  let claims;
  try {
    claims = await platform.keys.verify(url.searchParams.get("token") ?? "");
  } catch (error) {
    if (!(error instanceof JwtError)) throw error;
    throw new StorageError("400", "InvalidJWT", "invalid_jwt", error.message);
  }
  if (claims.url !== `${route.bucket}/${route.name}`) {
    throw new StorageError("400", "InvalidSignature", "invalid_signature", "The url does not match the token");
  }
  return await objectResponse(platform, await adminObject(platform, route.bucket, route.name), route.name, url);
}

function encodePath(path: string) {
  return path.split("/").map(encodeURIComponent).join("/");
}
