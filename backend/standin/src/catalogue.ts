// What REST requests may name: the tables, views and functions of schema public with their columns
// and arguments, read from PostgreSQL's catalogue. A request's identifiers are looked up here and
// only the catalogue's own spelling, quoted, reaches SQL.
import type pg from "pg";

export interface Relation {
  name: string;
  columns: Map<string, string>; // name → type
  primaryKey: string[];
}

export interface RoutineArgument {
  name: string;
  type: string;
}

export interface Routine {
  name: string;
  signature: string; // e.g. public.fn(p_a text, p_b integer), for SQL
  arguments: RoutineArgument[];
  requiredCount: number;
  returnType: string;
  returnsSet: boolean;
  readOnly: boolean;
}

export class Catalogue {
  private constructor(readonly relations: Map<string, Relation>, readonly routines: Routine[]) {}

  static async load(admin: pg.Pool): Promise<Catalogue> {
    const relations = new Map<string, Relation>();
    const columns = await admin.query(`
      select c.relname as relation, a.attname as column, format_type(a.atttypid, a.atttypmod) as type,
             coalesce(a.attnum = any (i.indkey), false) as primary
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
        join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
        left join pg_index i on i.indrelid = c.oid and i.indisprimary
       where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f')
       order by c.relname, a.attnum`);
    for (const row of columns.rows) {
      const relation: Relation = relations.get(row.relation) ??
        { name: row.relation, columns: new Map(), primaryKey: [] };
      relation.columns.set(row.column, row.type);
      if (row.primary) relation.primaryKey.push(row.column);
      relations.set(row.relation, relation);
    }
    const functions = await admin.query(`
      select p.proname as name, p.oid::regprocedure::text as signature,
             coalesce(p.proargnames, '{}') as names, coalesce(p.proargmodes::text[], '{}') as modes,
             array(select format_type(t, null) from unnest(p.proargtypes) t) as types,
             p.pronargs as count, p.pronargdefaults as defaults,
             format_type(p.prorettype, null) as return_type, p.proretset as returns_set,
             p.provolatile in ('s', 'i') as read_only
        from pg_proc p join pg_namespace n on n.oid = p.pronamespace
       where n.nspname = 'public' and p.prokind = 'f'`);
    const routines = functions.rows.map((row): Routine => {
      // Input arguments: modes are absent when every argument is IN.
      const inputNames = (row.names as string[]).filter((_, i) =>
        row.modes.length === 0 || ["i", "b", "v"].includes(row.modes[i])
      );
      return {
        name: row.name,
        signature: row.signature,
        arguments: (row.types as string[]).map((type, i) => ({ name: inputNames[i] ?? "", type })),
        requiredCount: row.count - row.defaults,
        returnType: row.return_type,
        returnsSet: row.returns_set,
        readOnly: row.read_only,
      };
    });
    return new Catalogue(relations, routines);
  }
}

export function quoteIdent(name: string) {
  return `"${name.replace(/"/g, '""')}"`;
}
