//! `synmacro! { ... }` reads a tuple struct over one storage value (outer
//! attributes, visibility, `struct`, name, generics, the parenthesised
//! storage, an optional where clause and `;`) with syn's parsers, takes
//! whatever follows as plain tokens, and prints it all back with quote. It
//! stands for a macro of this kind built on syn: the comparison point for
//! the cost of compiling syn and of its parsers.

use proc_macro2::TokenStream;
use quote::quote;
use syn::parse::{Parse, ParseStream};
use syn::{parenthesized, Attribute, Generics, Ident, Token, Type, Visibility};

struct StorageStruct {
    attrs: Vec<Attribute>,
    vis: Visibility,
    struct_token: Token![struct],
    ident: Ident,
    generics: Generics,
    storage_vis: Visibility,
    storage_ty: Type,
    semi: Token![;],
    rest: TokenStream,
}

impl Parse for StorageStruct {
    fn parse(input: ParseStream) -> syn::Result<Self> {
        let attrs = input.call(Attribute::parse_outer)?;
        let vis = input.parse()?;
        let struct_token = input.parse()?;
        let ident = input.parse()?;
        let mut generics: Generics = input.parse()?;
        let storage;
        parenthesized!(storage in input);
        let storage_vis = storage.parse()?;
        let storage_ty = storage.parse()?;
        generics.where_clause = input.parse()?;
        let semi = input.parse()?;
        let rest = input.parse()?;
        Ok(StorageStruct {
            attrs,
            vis,
            struct_token,
            ident,
            generics,
            storage_vis,
            storage_ty,
            semi,
            rest,
        })
    }
}

#[proc_macro]
pub fn synmacro(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let item = match syn::parse::<StorageStruct>(input) {
        Ok(item) => item,
        Err(error) => return error.to_compile_error().into(),
    };
    let StorageStruct {
        attrs,
        vis,
        struct_token,
        ident,
        generics,
        storage_vis,
        storage_ty,
        semi,
        rest,
    } = item;
    let where_clause = &generics.where_clause;
    quote!(
        #(#attrs)* #vis #struct_token #ident #generics (#storage_vis #storage_ty) #where_clause #semi
        #rest
    )
    .into()
}
