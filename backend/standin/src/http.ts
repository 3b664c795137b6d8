// Response helpers shared by the services.

export function json(body: unknown, status = 200, headers: HeadersInit = {}): Response {
  return new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { "content-type": "application/json; charset=utf-8", ...headers },
  });
}

export function empty(status = 204, headers: HeadersInit = {}): Response {
  return new Response(null, { status, headers });
}

export async function readJson(request: Request): Promise<any> {
  const text = await request.text();
  if (text.trim() === "") return undefined;
  return JSON.parse(text);
}
