// The page that stands in for Google's account chooser: the test identities to pick from, a form
// for a new one, and a way to decline.
import type { UserRecord } from "./identities.ts";

export function consentPage(flowId: string, users: UserRecord[], loginHint: string | null): Response {
  const choices = users.map((user) => `
    <li><button name="user_id" value="${escape(user.id)}">${escape(nameOf(user))}
      <small>${escape(user.email)}</small></button></li>`).join("");
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Choose an account — backend stand-in</title>
<style>body{font:16px sans-serif;max-width:30em;margin:3em auto}ul{list-style:none;padding:0}
button{display:block;width:100%;text-align:left;padding:.6em;margin:.3em 0}small{display:block;color:#555}</style>
</head><body>
<h1>Choose an account</h1>
<p>Development stand-in of the backend: pick a test identity to sign in as.</p>
<form method="post" action="/auth/v1/consent">
  <input type="hidden" name="flow" value="${escape(flowId)}">
  <ul>${choices || "<li>No test identity yet.</li>"}</ul>
</form>
<form method="post" action="/auth/v1/consent">
  <h2>Another identity</h2>
  <input type="hidden" name="flow" value="${escape(flowId)}">
  <p><label>Email <input name="email" type="email" required value="${escape(loginHint ?? "")}"></label></p>
  <p><label>Name <input name="full_name"></label></p>
  <p><button>Sign in as this identity</button></p>
</form>
<form method="post" action="/auth/v1/consent">
  <input type="hidden" name="flow" value="${escape(flowId)}">
  <button name="decline" value="1">Cancel</button>
</form>
</body></html>`;
  return new Response(html, { headers: { "content-type": "text/html; charset=utf-8" } });
}

function nameOf(user: UserRecord) {
  const name = user.raw_user_meta_data?.full_name;
  return typeof name === "string" && name !== "" ? name : user.email;
}

function escape(text: string) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}
