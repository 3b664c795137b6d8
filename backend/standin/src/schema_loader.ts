// Loads the platform bootstrap, then the project's migrations in name order, unchanged.
import pg from "pg";

const here = new URL(".", import.meta.url).pathname;
export const bootstrapFile = `${here}../platform/bootstrap.sql`;
export const migrationsDir = `${here}../../supabase/migrations`;

export async function loadSchema(superuserUrl: string) {
  const client = new pg.Client({ connectionString: superuserUrl });
  await client.connect();
  try {
    await applyFile(client, bootstrapFile);
    const names = [];
    for await (const entry of Deno.readDir(migrationsDir)) {
      if (entry.isFile && entry.name.endsWith(".sql")) names.push(entry.name);
    }
    for (const name of names.sort()) await applyFile(client, `${migrationsDir}/${name}`);
  } finally {
    await client.end();
  }
}

async function applyFile(client: pg.Client, path: string) {
  try {
    await client.query(await Deno.readTextFile(path));
  } catch (error) {
    throw new Error(`${path}: ${(error as Error).message}`);
  }
}
