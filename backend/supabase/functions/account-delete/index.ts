// account-delete: deletes the calling user's account for good. The caller's access token names the
// user (checked with the auth service, so an ended session or a deleted user is refused); the body
// must be {"confirmation": <the phrase the program sends>}. Then, in this order, the user's
// objects in both storage buckets, the user's rows and the auth user itself (whose own rows go with
// it through their cascading foreign keys). Every step acts only on what belongs to that user.
//
//   200 {"deleted": true, "deleted_user_id": id}
//   401 {"error": "invalid_session"}             the token is missing, expired or its user is gone
//   400 {"error": "invalid_confirmation"}        the phrase is missing or different
//   500 {"error": "deletion_failed", "deletion_started": bool}
//
// A failure part-way says deletion_started: true; running the function again finishes the job,
// since every step only removes what is still there.

const confirmationPhrase = Deno.env.get("ACCOUNT_DELETION_CONFIRMATION") ?? "delete_my_account_permanently";
const buckets = ["user-backups", "profile-avatars"];
// The tables whose rows name the user, and the column that does.
const userRows: [string, string][] = [
  ["customer_push_tokens", "user_id"],
  ["user_announcement_reads", "user_id"],
  ["app_popup_deliveries", "user_id"],
  ["cloud_sync_state", "user_id"],
  ["profiles", "id"],
];
const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const listPage = 1000;

class StepFailed extends Error {}

/** Set once a request that removes something has been sent: from then on the account is half-gone. */
interface Progress {
  started: boolean;
}

function answer(body: unknown, status: number) {
  return Response.json(body, { status });
}

function platform() {
  const url = Deno.env.get("SUPABASE_URL");
  const anonKey = Deno.env.get("SUPABASE_ANON_KEY");
  const serviceKey = Deno.env.get("SUPABASE_SERVICE_ROLE_KEY");
  if (!url || !anonKey || !serviceKey) throw new Error("the platform's address or keys are not set");
  return { url: url.replace(/\/$/, ""), anonKey, serviceKey };
}

async function asService(
  method: string,
  path: string,
  body?: unknown,
  headers: Record<string, string> = {},
): Promise<Response> {
  const { url, serviceKey } = platform();
  return await fetch(`${url}${path}`, {
    method,
    headers: {
      apikey: serviceKey,
      authorization: `Bearer ${serviceKey}`,
      ...(body === undefined ? {} : { "content-type": "application/json" }),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function expectOk(response: Response, what: string) {
  if (response.ok) {
    await response.body?.cancel();
    return;
  }
  throw new StepFailed(`${what}: ${response.status} ${await response.text()}`);
}

/** The id of the token's user, or null when the auth service does not accept the token. */
async function callerId(request: Request): Promise<string | null> {
  const match = /^Bearer\s+(\S+)$/i.exec(request.headers.get("authorization") ?? "");
  if (!match || match[1].startsWith("sb_")) return null;
  const { url, anonKey } = platform();
  const response = await fetch(`${url}/auth/v1/user`, {
    headers: { apikey: anonKey, authorization: `Bearer ${match[1]}` },
  });
  if (!response.ok) {
    await response.body?.cancel();
    return null;
  }
  const user = await response.json().catch(() => null);
  const id = typeof user?.id === "string" ? user.id.toLowerCase() : "";
  return uuidPattern.test(id) ? id : null;
}

/** Every object name under `folder` in `bucket`, walking its sub-folders. */
async function objectsUnder(bucket: string, folder: string): Promise<string[]> {
  const names: string[] = [];
  for (let offset = 0;; offset += listPage) {
    const response = await asService("POST", `/storage/v1/object/list/${encodeURIComponent(bucket)}`, {
      prefix: folder,
      limit: listPage,
      offset,
      sortBy: { column: "name", order: "asc" },
    });
    if (!response.ok) throw new StepFailed(`listing ${bucket}/${folder}: ${response.status} ${await response.text()}`);
    const entries = await response.json();
    if (!Array.isArray(entries)) throw new StepFailed(`listing ${bucket}/${folder}: not a list`);
    for (const entry of entries) {
      if (typeof entry?.name !== "string" || entry.name === "" || entry.name.includes("/")) {
        throw new StepFailed(`listing ${bucket}/${folder}: an entry without a plain name`);
      }
      const path = `${folder}/${entry.name}`;
      if (entry.id === null || entry.id === undefined) names.push(...await objectsUnder(bucket, path));
      else names.push(path);
    }
    if (entries.length < listPage) return names;
  }
}

async function deleteObjects(userId: string, progress: Progress) {
  for (const bucket of buckets) {
    const names = await objectsUnder(bucket, userId);
    for (let start = 0; start < names.length; start += listPage) {
      progress.started = true;
      const response = await asService("DELETE", `/storage/v1/object/${encodeURIComponent(bucket)}`, {
        prefixes: names.slice(start, start + listPage),
      });
      await expectOk(response, `removing objects of ${bucket}`);
    }
  }
}

async function deleteRows(userId: string, progress: Progress) {
  for (const [table, column] of userRows) {
    progress.started = true;
    const response = await asService(
      "DELETE",
      `/rest/v1/${table}?${column}=eq.${userId}`,
      undefined,
      { prefer: "return=minimal" },
    );
    await expectOk(response, `deleting rows of ${table}`);
  }
}

async function deleteAuthUser(userId: string, progress: Progress) {
  progress.started = true;
  await expectOk(await asService("DELETE", `/auth/v1/admin/users/${userId}`), "deleting the auth user");
}

export default async function accountDelete(request: Request): Promise<Response> {
  if (request.method !== "POST") return answer({ error: "method_not_allowed" }, 405);
  const userId = await callerId(request);
  if (!userId) return answer({ error: "invalid_session" }, 401);
  const body = await request.json().catch(() => null);
  if (typeof body?.confirmation !== "string" || body.confirmation !== confirmationPhrase) {
    return answer({ error: "invalid_confirmation" }, 400);
  }
  const progress: Progress = { started: false };
  try {
    await deleteObjects(userId, progress);
    await deleteRows(userId, progress);
    await deleteAuthUser(userId, progress);
  } catch (error) {
    console.error(`account-delete of ${userId}:`, error instanceof Error ? error.message : error);
    return answer({ error: "deletion_failed", deletion_started: progress.started }, 500);
  }
  return answer({ deleted: true, deleted_user_id: userId }, 200);
}

if (import.meta.main) Deno.serve(accountDelete);
