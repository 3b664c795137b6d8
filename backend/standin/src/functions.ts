// /functions/v1/<name>: the project's edge functions from backend/supabase/functions/<name>/index.ts,
// each loaded once into this process; its default export (a handler, or an object with fetch)
// answers the request. A name without a folder is 404. Before the function runs, the platform's
// JWT check: a bearer value must be a valid token or a platform key; without one, the apikey must
// be a platform key. The functions see the environment the platform gives them
// (setFunctionEnvironment).
import { apiKeyOf, bearerOf } from "./gateway.ts";
import { json } from "./http.ts";
import { JwtError } from "./keys.ts";
import type { Platform } from "./platform.ts";

// The project's functions, then (for the stand-in's own tests) those of VARNELO_STANDIN_EXTRA_FUNCTIONS.
const functionsDirs = [
  new URL("../../supabase/functions/", import.meta.url).pathname,
  Deno.env.get("VARNELO_STANDIN_EXTRA_FUNCTIONS"),
].filter((d): d is string => !!d);
type Handler = (request: Request) => Response | Promise<Response>;
const loaded = new Map<string, Promise<Handler | null>>();

export async function functionsService(request: Request, path: string, platform: Platform) {
  const name = path.slice("/functions/v1/".length).split("/")[0];
  if (!/^[a-z0-9][a-z0-9-]*$/.test(name)) return notFound(name);
  if (!loaded.has(name)) loaded.set(name, load(name));
  const handler = await loaded.get(name);
  if (!handler) return notFound(name);
  const refusal = await jwtCheck(request, platform);
  if (refusal) return refusal;
  try {
    return await handler(request);
  } catch (error) {
    console.error(`function ${name}:`, error);
    return json({ code: "WORKER_ERROR", message: "Function exited due to an error" }, 500);
  }
}

async function load(name: string): Promise<Handler | null> {
  for (const dir of functionsDirs) {
    const file = `${dir}/${name}/index.ts`;
    if (!(await Deno.stat(file).then((s) => s.isFile, () => false))) continue;
    const module = await import(file);
    return typeof module.default === "function" ? module.default : module.default?.fetch ?? null;
  }
  return null;
}

async function jwtCheck(request: Request, platform: Platform): Promise<Response | null> {
  const bearer = bearerOf(request);
  if (!bearer) {
    return platform.keys.roleOfKey(apiKeyOf(request) ?? "")
      ? null
      : json({ code: 401, message: "Missing authorization header" }, 401);
  }
  if (platform.keys.roleOfKey(bearer)) return null;
  try {
    await platform.keys.verify(bearer);
    return null;
  } catch (error) {
    if (error instanceof JwtError) return json({ code: 401, message: "Invalid JWT" }, 401);
    throw error;
  }
}

/**
 * The environment the platform gives functions, for those that run in this process: the
 * project's address and publishable key, and the assistant's language provider, our own rules
 * unless the stand-in's environment names another. Their calls back to the stand-in trust its
 * test CA (trustTestCa, which Deno reads at the process's first TLS connection).
 */
export function setFunctionEnvironment(platform: Platform) {
  Deno.env.set("SUPABASE_URL", platform.url);
  Deno.env.set("SUPABASE_ANON_KEY", platform.keys.publishableKey);
  if (!Deno.env.get("AI_PROVIDER")) Deno.env.set("AI_PROVIDER", "rules");
}

/** Must run before this process opens its first TLS connection of any kind. */
export function trustTestCa(caFile: string) {
  if (!Deno.env.get("DENO_CERT")) Deno.env.set("DENO_CERT", caFile);
}

function notFound(name: string) {
  return json({ code: "NOT_FOUND", message: `Requested function ${name} was not found` }, 404);
}
