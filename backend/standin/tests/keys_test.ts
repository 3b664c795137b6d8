// Access tokens: only tokens signed by this stand-in, unexpired and carrying a role are accepted.
import assert from "node:assert/strict";
import { JwtError, PlatformKeys } from "../src/keys.ts";

const keys = new PlatformKeys();
const now = () => Math.floor(Date.now() / 1000);

Deno.test("tokens the stand-in accepts and refuses", async (t) => {
  const valid = await keys.sign({ role: "authenticated", sub: "u", exp: now() + 60 });
  const [header, body] = valid.split(".");
  const forgedBody = btoa(JSON.stringify({ role: "service_role", exp: now() + 60 })).replace(/=+$/, "");
  const cases: [string, string | Promise<string>, string | null][] = [
    ["its own token", valid, null],
    ["expired", keys.sign({ role: "authenticated", exp: now() - 5 }), "Token has expired"],
    ["no role", keys.sign({ exp: now() + 60 } as any), "Fields `role` and `exp` are required in JWT"],
    ["no expiry", keys.sign({ role: "anon" }), "Fields `role` and `exp` are required in JWT"],
    ["claims changed", `${header}.${forgedBody}.${valid.split(".")[2]}`, "Failed to validate JWT signature"],
    ["signed by another stand-in", new PlatformKeys().sign({ role: "anon", exp: now() + 60 }), "Failed to validate"],
    ["unsigned", `${header}.${body}.`, "Failed to validate JWT signature"],
    ["algorithm none", `${btoa('{"alg":"none"}').replace(/=+$/, "")}.${body}.`, "Unsupported JWT algorithm"],
    ["not a token", "sb_publishable_x", "The token provided is not a valid JWT"],
  ];
  for (const [name, token, refusal] of cases) {
    await t.step(name, async () => {
      const outcome = await keys.verify(await token).then(() => null, (error) => error);
      if (refusal === null) assert.equal(outcome, null);
      else {
        assert.ok(outcome instanceof JwtError);
        assert.ok(outcome.message.startsWith(refusal), outcome.message);
      }
    });
  }
});

Deno.test("platform keys map to their roles", () => {
  assert.equal(keys.roleOfKey(keys.publishableKey), "anon");
  assert.equal(keys.roleOfKey(keys.serviceKey), "service_role");
  assert.equal(keys.roleOfKey(new PlatformKeys().serviceKey), null);
  assert.equal(keys.publishableKey.length, 46);
});
