// A function for the stand-in's own tests: answers with what it was sent.
export default async function echo(request: Request): Promise<Response> {
  return Response.json({ method: request.method, body: await request.text() });
}
