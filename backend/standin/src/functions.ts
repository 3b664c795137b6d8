// /functions/v1/<name>: the project's edge functions from backend/supabase/functions/<name>/index.ts,
// each loaded once into this process. Its default export (or the handler it gives Deno.serve)
// answers the request. A name without a folder is 404.
import { json } from "./http.ts";
import type { Platform } from "./platform.ts";

const functionsDir = new URL("../../supabase/functions/", import.meta.url).pathname;
type Handler = (request: Request) => Response | Promise<Response>;
const loaded = new Map<string, Promise<Handler | null>>();

export async function functionsService(request: Request, path: string, _platform: Platform) {
  const name = path.slice("/functions/v1/".length).split("/")[0];
  if (!/^[a-z0-9][a-z0-9-]*$/.test(name)) return notFound(name);
  if (!loaded.has(name)) loaded.set(name, load(name));
  const handler = await loaded.get(name);
  if (!handler) return notFound(name);
  try {
    return await handler(request);
  } catch (error) {
    console.error(`function ${name}:`, error);
    return json({ code: "WORKER_ERROR", message: "Function exited due to an error" }, 500);
  }
}

async function load(name: string): Promise<Handler | null> {
  const file = `${functionsDir}${name}/index.ts`;
  if (!(await Deno.stat(file).then((s) => s.isFile, () => false))) return null;
  const module = await import(file);
  return typeof module.default === "function" ? module.default : module.default?.fetch ?? null;
}

function notFound(name: string) {
  return json({ code: "NOT_FOUND", message: `Requested function ${name} was not found` }, 404);
}
