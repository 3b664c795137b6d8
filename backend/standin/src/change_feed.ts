// The changes of the tables in the realtime publication, in commit order. After the migrations,
// every published table gets a trigger that writes its row changes into standin.changes and
// notifies; one listening connection reads each change once its transaction has committed.
import pg from "pg";

export interface Change {
  schema: string;
  table: string;
  type: "INSERT" | "UPDATE" | "DELETE";
  record: Record<string, unknown> | null;
  oldRecord: Record<string, unknown> | null;
  commitTimestamp: string;
}

const setup = `
  create schema standin;
  create table standin.changes (
    id bigserial primary key, schema_name text not null, table_name text not null, type text not null,
    record jsonb, old_record jsonb, committed_at timestamptz not null default now());
  create function standin.capture_change() returns trigger language plpgsql security definer
  set search_path = '' as $$
  declare
    change_id bigint;
  begin
    insert into standin.changes (schema_name, table_name, type, record, old_record)
    values (tg_table_schema, tg_table_name, tg_op,
            case when tg_op <> 'DELETE' then to_jsonb(new) end, case when tg_op <> 'INSERT' then to_jsonb(old) end)
    returning id into change_id;
    perform pg_notify('standin_changes', change_id::text);
    return null;
  end $$;
  do $$
  declare
    published record;
  begin
    for published in select schemaname, tablename from pg_publication_tables where pubname = 'supabase_realtime' loop
      execute format('create trigger standin_capture_change after insert or update or delete on %I.%I
                      for each row execute function standin.capture_change()',
                     published.schemaname, published.tablename);
    end loop;
  end $$;`;

export class ChangeFeed {
  private readonly listeners = new Set<(change: Change) => Promise<void>>();
  private queue = Promise.resolve();

  private constructor(private readonly client: pg.Client) {}

  static async start(superuserUrl: string): Promise<ChangeFeed> {
    const client = new pg.Client({ connectionString: superuserUrl });
    await client.connect();
    await client.query(setup);
    const feed = new ChangeFeed(client);
    client.on("notification", (message) => feed.enqueue(Number(message.payload)));
    await client.query("listen standin_changes");
    return feed;
  }

  onChange(listener: (change: Change) => Promise<void>) {
    this.listeners.add(listener);
  }

  async stop() {
    await this.queue;
    await this.client.end();
  }

  private enqueue(id: number) {
    this.queue = this.queue.then(async () => {
      const { rows } = await this.client.query(
        `delete from standin.changes where id = $1 returning schema_name, table_name, type, record, old_record,
                to_json(committed_at) #>> '{}' as committed_at`,
        [id],
      );
      if (!rows[0]) return;
      const change: Change = {
        schema: rows[0].schema_name,
        table: rows[0].table_name,
        type: rows[0].type,
        record: rows[0].record,
        oldRecord: rows[0].old_record,
        commitTimestamp: new Date(rows[0].committed_at).toISOString(),
      };
      for (const listener of this.listeners) await listener(change);
    }).catch((error) => console.error("stand-in change feed:", error));
  }
}
