// Whether a subscriber may see a changed row: the SELECT privilege and the row-level security
// policies of the table, evaluated as the subscriber against the row's values. A deleted row is
// judged by the privilege alone, as on the platform, which cannot check policies against a row
// that is gone. The policy expressions come from the catalogue, never from a request.
import type pg from "pg";
import { quoteIdent } from "./catalogue.ts";
import type { Database } from "./database.ts";
import type { Claims } from "./keys.ts";

interface TableRules {
  rowSecurity: boolean;
  permissive: { roles: string[]; qual: string }[];
  restrictive: { roles: string[]; qual: string }[];
  columns: { name: string; type: string }[];
  primaryKey: string[];
  replicaFull: boolean;
}

export class RowVisibility {
  private readonly rules = new Map<string, Promise<TableRules>>();

  constructor(private readonly db: Database) {}

  tableRules(schema: string, table: string): Promise<TableRules> {
    const key = `${schema}.${table}`;
    if (!this.rules.has(key)) this.rules.set(key, load(this.db.admin, schema, table));
    return this.rules.get(key)!;
  }

  /** Whether the subscriber's role may select from the table at all (the check of deletes). */
  async selectable(claims: Claims, schema: string, table: string): Promise<boolean> {
    const target = `${quoteIdent(schema)}.${quoteIdent(table)}`;
    try {
      return await this.db.asCaller(claims, async (client) => {
        const { rows } = await client.query("select has_table_privilege(current_user, $1, 'SELECT') as selectable", [
          target,
        ]);
        return rows[0].selectable === true;
      });
    } catch (error) {
      console.error(`stand-in realtime: privilege on ${table}:`, (error as Error).message);
      return false;
    }
  }

  async visible(claims: Claims, schema: string, table: string, row: Record<string, unknown>): Promise<boolean> {
    const rules = await this.tableRules(schema, table);
    const applies = (policy: { roles: string[] }) =>
      policy.roles.includes("public") || policy.roles.includes(claims.role);
    const permissive = rules.permissive.filter(applies).map((p) => `(${p.qual})`);
    const restrictive = rules.restrictive.filter(applies).map((p) => `(${p.qual})`);
    const target = `${quoteIdent(schema)}.${quoteIdent(table)}`;
    const condition = !rules.rowSecurity
      ? "true"
      : [permissive.length ? permissive.join(" or ") : "false", ...restrictive].join(" and ");
    try {
      return await this.db.asCaller(claims, async (client) => {
        const { rows } = await client.query(
          `select has_table_privilege(current_user, $1, 'SELECT') and (
             (select rolbypassrls from pg_roles where rolname = current_user) or
             exists (select 1 from jsonb_populate_record(null::${target}, $2) as ${quoteIdent(table)}
                      where ${condition})) as visible`,
          [target, row],
        );
        return rows[0].visible === true;
      });
    } catch (error) {
      console.error(`stand-in realtime: visibility on ${table}:`, (error as Error).message);
      return false;
    }
  }
}

async function load(admin: pg.Pool, schema: string, table: string): Promise<TableRules> {
  const relation = await admin.query(
    `select c.relrowsecurity as row_security, c.relreplident = 'f' as replica_full,
            array(select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid
                   and a.attnum = any (i.indkey) where i.indrelid = c.oid and i.indisprimary)::text[] as primary_key
       from pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname = $1 and c.relname = $2`,
    [schema, table],
  );
  const columns = await admin.query(
    `select a.attname as name, t.typname as type from pg_attribute a join pg_type t on t.oid = a.atttypid
      where a.attrelid = (quote_ident($1) || '.' || quote_ident($2))::regclass and a.attnum > 0 and not a.attisdropped
      order by a.attnum`,
    [schema, table],
  );
  const policies = await admin.query(
    `select permissive = 'PERMISSIVE' as permissive, roles::text[] as roles, coalesce(qual, 'true') as qual
       from pg_policies where schemaname = $1 and tablename = $2 and cmd in ('SELECT', 'ALL')`,
    [schema, table],
  );
  return {
    rowSecurity: relation.rows[0]?.row_security ?? true,
    replicaFull: relation.rows[0]?.replica_full ?? false,
    primaryKey: relation.rows[0]?.primary_key ?? [],
    columns: columns.rows.map((c) => ({ name: c.name, type: c.type })),
    permissive: policies.rows.filter((p) => p.permissive),
    restrictive: policies.rows.filter((p) => !p.permissive),
  };
}
