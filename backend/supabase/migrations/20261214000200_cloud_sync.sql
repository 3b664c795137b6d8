-- The cloud snapshot of a user's data: one file in the bucket user-backups and one row naming it
-- with the hash of its content. Devices publish by compare-and-set on that hash.

create table public.cloud_sync_state (
  user_id uuid primary key references auth.users (id) on delete cascade,
  content_hash text not null check (content_hash ~ '^[0-9a-f]{64}$'),
  object_path text not null,
  updated_at timestamptz not null default now(),
  check (object_path like user_id::text || '/sync/%')
);

alter table public.cloud_sync_state enable row level security;
revoke all on public.cloud_sync_state from anon, authenticated;
grant select, insert, update, delete on public.cloud_sync_state to authenticated;

create policy "cloud_sync_state: a user reads their own" on public.cloud_sync_state
  for select to authenticated using (user_id = (select auth.uid()));
create policy "cloud_sync_state: a user adds their own" on public.cloud_sync_state
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "cloud_sync_state: a user changes their own" on public.cloud_sync_state
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "cloud_sync_state: a user removes their own" on public.cloud_sync_state
  for delete to authenticated using (user_id = (select auth.uid()));

-- The row is written only through the two procedures below, which mark their transaction: a plain
-- REST write would skip the compare-and-set, the automatic-sync switch and the check that the file
-- exists. Only the roles of requests are held to it (a cascade from auth.users runs as the owner).
create function private.refuse_direct_sync_writes() returns trigger
language plpgsql set search_path = '' as $$
begin
  if current_user in ('anon', 'authenticated')
     and coalesce(current_setting('varnelo.sync_procedure', true), '') <> 'on' then
    raise exception 'cloud_sync_state is written through publish_cloud_sync_snapshot'
      using errcode = '42501';
  end if;
  return coalesce(new, old);
end $$;

create trigger refuse_direct_writes before insert or update or delete on public.cloud_sync_state
  for each row execute function private.refuse_direct_sync_writes();

-- Publishes only when the stored hash is the expected one (no row when p_expected_hash is null).
-- Concurrent callers with the same expectation: the row lock (or the primary key for the first
-- row) makes the later ones see the winner's hash, so exactly one publishes. Runs as the caller:
-- the policies keep it to their own row, and the snapshot file must be one they can see.
create function public.publish_cloud_sync_snapshot(p_expected_hash text, p_new_hash text,
                                                   p_object_path text) returns jsonb
language plpgsql set search_path = '' as $$
declare
  uid uuid := private.require_user();
  current public.cloud_sync_state;
  published boolean;
begin
  if exists (select 1 from public.profiles where id = uid and not auto_sync_enabled) then
    raise exception 'automatic_sync_disabled';
  end if;
  if p_new_hash is null or p_new_hash !~ '^[0-9a-f]{64}$' then
    raise exception 'invalid_hash';
  end if;
  if p_object_path is null or p_object_path not like uid::text || '/sync/%' then
    raise exception 'invalid_object_path';
  end if;
  if not exists (select 1 from storage.objects
                  where bucket_id = 'user-backups' and name = p_object_path) then
    raise exception 'snapshot_object_missing';
  end if;

  perform set_config('varnelo.sync_procedure', 'on', true);
  if p_expected_hash is null then
    insert into public.cloud_sync_state (user_id, content_hash, object_path)
    values (uid, p_new_hash, p_object_path)
    on conflict (user_id) do nothing;
  else
    update public.cloud_sync_state
       set content_hash = p_new_hash, object_path = p_object_path, updated_at = now()
     where user_id = uid and content_hash = p_expected_hash;
  end if;
  published := found;
  perform set_config('varnelo.sync_procedure', '', true);

  select * into current from public.cloud_sync_state where user_id = uid;
  return jsonb_build_object('published', published,
                            'content_hash', current.content_hash,
                            'object_path', current.object_path,
                            'updated_at', current.updated_at);
end $$;

create function public.clear_cloud_sync_snapshot() returns jsonb
language plpgsql set search_path = '' as $$
declare
  uid uuid := private.require_user();
  cleared boolean;
begin
  perform set_config('varnelo.sync_procedure', 'on', true);
  delete from public.cloud_sync_state where user_id = uid;
  cleared := found;
  perform set_config('varnelo.sync_procedure', '', true);
  return jsonb_build_object('cleared', cleared);
end $$;

revoke execute on function public.publish_cloud_sync_snapshot(text, text, text),
  public.clear_cloud_sync_snapshot() from public, anon;
grant execute on function public.publish_cloud_sync_snapshot(text, text, text),
  public.clear_cloud_sync_snapshot() to authenticated;
