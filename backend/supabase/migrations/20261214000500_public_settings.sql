-- Settings the service publishes to every installation (release, download page, maintenance,
-- assistant switch) in one row, and each user's notification tokens.

create table public.app_public_settings (
  id boolean primary key default true check (id),
  latest_android_version text,
  latest_android_build integer,
  latest_windows_version text,
  latest_windows_build integer,
  update_mandatory boolean not null default false,
  update_notes text,
  android_download_url text,
  windows_download_url text,
  download_url text,
  maintenance_enabled boolean not null default false,
  maintenance_message text,
  ai_enabled boolean not null default false,
  updated_at timestamptz not null default now()
);
insert into public.app_public_settings (id) values (true);

alter table public.app_public_settings enable row level security;
revoke all on public.app_public_settings from anon, authenticated;
-- Readable signed out too: the release check and the share link do not wait for a sign-in.
grant select on public.app_public_settings to anon, authenticated;
create policy "app_public_settings: everyone reads" on public.app_public_settings
  for select to anon, authenticated using (true);

create table public.customer_push_tokens (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  token text not null,
  platform text not null default 'windows',
  created_at timestamptz not null default now(),
  unique (user_id, token)
);

alter table public.customer_push_tokens enable row level security;
revoke all on public.customer_push_tokens from anon, authenticated;
grant select, insert, update, delete on public.customer_push_tokens to authenticated;

create policy "customer_push_tokens: a user reads their own" on public.customer_push_tokens
  for select to authenticated using (user_id = (select auth.uid()));
create policy "customer_push_tokens: a user adds their own" on public.customer_push_tokens
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "customer_push_tokens: a user changes their own" on public.customer_push_tokens
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "customer_push_tokens: a user removes their own" on public.customer_push_tokens
  for delete to authenticated using (user_id = (select auth.uid()));

-- Whether the assistant answers signed-in users now (security invoker: the settings row is
-- readable by them).
create function public.ai_status() returns jsonb
language plpgsql stable set search_path = '' as $$
begin
  perform private.require_user();
  return jsonb_build_object('enabled',
    coalesce((select ai_enabled and not maintenance_enabled from public.app_public_settings), false));
end $$;

revoke execute on function public.ai_status() from public, anon;
grant execute on function public.ai_status() to authenticated;
