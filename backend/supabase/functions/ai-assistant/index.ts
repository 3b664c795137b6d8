// The assistant's function: one turn of a conversation in, the reply with its proposed actions
// out (handler.ts). The platform runs the default export; run directly, it serves itself.
import { createHandler } from "./handler.ts";

const handler = createHandler({ env: (name) => Deno.env.get(name) });
export default handler;

if (import.meta.main) Deno.serve(handler);
