-- One profile per signed-in user, made when the auth user is made. Users read their own row;
-- every write goes through the procedures below, which check what they store.

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  email text,
  full_name text,
  display_name text check (char_length(display_name) between 1 and 60),
  avatar_path text,
  whatsapp text check (whatsapp ~ '^\+?[0-9]{6,20}$'),
  whatsapp_skip boolean not null default false,
  marketing_opt_in boolean not null default false,
  auto_sync_enabled boolean not null default true,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

alter table public.profiles enable row level security;
revoke all on public.profiles from anon, authenticated;
grant select on public.profiles to authenticated;

create policy "profiles: a user reads their own" on public.profiles
  for select to authenticated using (id = (select auth.uid()));

-- Helpers of the procedures, in a schema the REST interface does not expose.
create schema private;
grant usage on schema private to authenticated;

-- Runs as its owner: the auth schema creates users, and nobody else may insert profiles.
create function private.create_profile_for_new_user() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  insert into public.profiles (id, email, full_name)
  values (new.id, new.email, nullif(new.raw_user_meta_data ->> 'full_name', ''))
  on conflict (id) do nothing;
  return new;
end $$;
revoke execute on function private.create_profile_for_new_user() from public, anon, authenticated;

create trigger create_profile_after_signup after insert on auth.users
  for each row execute function private.create_profile_for_new_user();

-- The caller's id, or the refusal every procedure gives to a call without a user.
create function private.require_user() returns uuid
language plpgsql stable set search_path = '' as $$
declare
  uid uuid := auth.uid();
begin
  if uid is null then
    raise exception 'not_authenticated' using errcode = '42501';
  end if;
  return uid;
end $$;
revoke execute on function private.require_user() from public, anon;
grant execute on function private.require_user() to authenticated;

-- The writers below are security definer because users have no write grant on profiles; each
-- touches only the caller's row.

create function public.update_my_profile(p_name text, p_avatar_path text default null) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
  result public.profiles;
begin
  if p_avatar_path is not null and p_avatar_path not like uid::text || '/%' then
    raise exception 'invalid_avatar_path';
  end if;
  update public.profiles
     set display_name = coalesce(nullif(btrim(p_name), ''), display_name),
         avatar_path = coalesce(p_avatar_path, avatar_path),
         updated_at = now()
   where id = uid
  returning * into result;
  return to_jsonb(result);
end $$;

create function public.clear_my_cloud_avatar(p_expected_path text) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
begin
  update public.profiles set avatar_path = null, updated_at = now()
   where id = uid and avatar_path = p_expected_path;
  return jsonb_build_object('cleared', found);
end $$;

create function public.save_my_contact(p_phone text, p_skip boolean default false,
                                       p_marketing boolean default false) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
begin
  update public.profiles
     set whatsapp = nullif(btrim(p_phone), ''),
         whatsapp_skip = coalesce(p_skip, false),
         marketing_opt_in = coalesce(p_marketing, false) and nullif(btrim(p_phone), '') is not null,
         updated_at = now()
   where id = uid;
  return jsonb_build_object('saved', found);
end $$;

create function public.set_automatic_cloud_sync_enabled(p_enabled boolean) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
begin
  if p_enabled is null then
    raise exception 'p_enabled is required';
  end if;
  update public.profiles set auto_sync_enabled = p_enabled, updated_at = now() where id = uid;
  return jsonb_build_object('updated', found);
end $$;

revoke execute on function public.update_my_profile(text, text), public.clear_my_cloud_avatar(text),
  public.save_my_contact(text, boolean, boolean), public.set_automatic_cloud_sync_enabled(boolean)
  from public, anon;
grant execute on function public.update_my_profile(text, text), public.clear_my_cloud_avatar(text),
  public.save_my_contact(text, boolean, boolean), public.set_automatic_cloud_sync_enabled(boolean)
  to authenticated;
